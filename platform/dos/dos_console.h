// What DOS line input keeps from one line to the next: the template of the
// lines read from CON, and the history of the lines typed at a terminal.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct LineInput {
    std::string con_template;             // the line CON read last
    std::vector<std::string> history;     // oldest first
    bool history_on = false;              // keys typed at a terminal, and no --no-history
    static constexpr size_t HISTORY_LINES = 100;
};
