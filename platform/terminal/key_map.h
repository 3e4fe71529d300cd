// The keys a terminal sends, as its terminfo description tells them, and
// the PC keys (scan code and character) they stand for.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class KeyMap {
public:
    // From the description of the terminal set up last (setupterm or newterm).
    void load();
    void add(const std::string& sequence, uint16_t key);
    // What the bytes typed so far are: nothing the terminal sends, the
    // start of a key's sequence, or a key's whole sequence (which may be
    // the start of a longer one too).
    struct Match {
        bool key = false, longer = false;
        uint16_t value = 0;
    };
    Match match(const std::string& typed) const;
    bool empty() const { return keys_.empty(); }
private:
    std::vector<std::pair<std::string, uint16_t>> keys_;
};
