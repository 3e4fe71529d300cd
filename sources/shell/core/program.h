// External programs: the search along PATH and the launch.
#pragma once
#include <stdint.h>
#include "tokens.h"

extern uint16_t errorlevel;

// A command word that is no internal command: a program or batch file.
void run_external(token_list command);
void report_bad_command(token_list command);
