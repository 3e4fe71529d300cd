// External programs: the search along PATH and the launch.
#include "program.h"
#include "output/output.h"

uint16_t errorlevel = 0;

void run_external(token_list command) { report_bad_command(command); }

void report_bad_command(token_list command) {
    print_text(msg_bad_command);
    if (!token_empty(command[1])) {
        char* arg = token_text(command[1]);
        arg[0] = 0;
        arg[1] = 0;
    }
    print_text(token_text(command[0]));
    print_text("'\r\n");
}
