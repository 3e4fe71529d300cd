// The handlers of commands that exist only as names.
#include "dispatch.h"
#include "output/output.h"

void not_supported(token_list, int16_t, char*) { report_error(msg_not_supported); }

void not_supported_yet(token_list, int16_t, char*) { report_error(msg_not_supported_yet); }
