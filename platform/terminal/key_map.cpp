// The keys of a terminal's description: cursor and editing keys, with
// Shift, Ctrl and Alt where the description has them, and F1 to F12.
#include "terminal/key_map.h"
#include <curses.h>
#include <term.h>

namespace {

// A key's capability name and the PC key it gives.
struct Named {
    const char* cap;
    uint16_t key;
};
constexpr Named kPlain[] = {
    {"kcuu1", 0x4800}, {"kcud1", 0x5000}, {"kcub1", 0x4B00}, {"kcuf1", 0x4D00},
    {"khome", 0x4700}, {"kend", 0x4F00},  {"kpp", 0x4900},   {"knp", 0x5100},
    {"kich1", 0x5200}, {"kdch1", 0x5300}, {"kcbt", 0x0F00},  {"kent", 0x1C0D},
    {"kbs", 0x0E08},
    // The keypad's corners and centre.
    {"ka1", 0x4700}, {"ka3", 0x4900}, {"kb2", 0x4C00}, {"kc1", 0x4F00}, {"kc3", 0x5100},
    // With Shift the PC's cursor keys give what they give without it.
    {"kri", 0x4800}, {"kind", 0x5000}, {"kUP", 0x4800}, {"kDN", 0x5000}, {"kLFT", 0x4B00}, {"kRIT", 0x4D00}, {"kHOM", 0x4700},
    {"kEND", 0x4F00}, {"kPRV", 0x4900}, {"kNXT", 0x5100}, {"kIC", 0x5200}, {"kDC", 0x5300},
};

// The cursor keys by the names ncurses's descriptions give them with a
// modifier ("kUP5" is Ctrl-Up), and their scan codes alone, with Ctrl and
// with Alt.
struct Modified {
    const char* name;
    uint8_t plain, ctrl, alt;
};
constexpr Modified kModified[] = {
    {"kUP", 0x48, 0x8D, 0x98},  {"kDN", 0x50, 0x91, 0xA0},  {"kLFT", 0x4B, 0x73, 0x9B},
    {"kRIT", 0x4D, 0x74, 0x9D}, {"kHOM", 0x47, 0x77, 0x97}, {"kEND", 0x4F, 0x75, 0x9F},
    {"kPRV", 0x49, 0x84, 0x99}, {"kNXT", 0x51, 0x76, 0xA1}, {"kIC", 0x52, 0x92, 0xA2},
    {"kDC", 0x53, 0x93, 0xA3},
};

enum Modifier { NONE, SHIFT, CTRL, ALT };

// The suffix of a modified key's name: 2 Shift, 3 Alt, 4 Shift-Alt, 5 Ctrl,
// 6 Shift-Ctrl, 7 Ctrl-Alt. Of two modifiers the PC gives Alt's code
// before Ctrl's, and Ctrl's before Shift's.
Modifier modifier_of_suffix(int n) {
    switch (n) {
    case 2: return SHIFT;
    case 5: case 6: return CTRL;
    default: return ALT;
    }
}

// F1 to F12 with a modifier.
uint16_t function_key(int f, Modifier mod) {
    static const uint8_t low[4] = {0x3B, 0x54, 0x5E, 0x68};    // F1 alone, Shift, Ctrl, Alt
    static const uint8_t high[4] = {0x85, 0x87, 0x89, 0x8B};   // F11
    uint8_t scan = f <= 10 ? uint8_t(low[mod] + f - 1) : uint8_t(high[mod] + f - 11);
    return uint16_t(scan << 8);
}

std::string capability(const std::string& name) {
    char* s = tigetstr(name.c_str());
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
    return s;
}

}  // namespace

void KeyMap::add(const std::string& sequence, uint16_t key) {
    if (sequence.empty()) return;
    for (const auto& k : keys_)
        if (k.first == sequence) return;   // the first name of a sequence counts
    keys_.push_back({sequence, key});
}

void KeyMap::load() {
    keys_.clear();
    for (const Named& n : kPlain) add(capability(n.cap), n.key);
    for (const Modified& m : kModified) {
        for (int suffix = 2; suffix <= 7; ++suffix) {
            Modifier mod = modifier_of_suffix(suffix);
            uint8_t scan = mod == CTRL ? m.ctrl : mod == ALT ? m.alt : m.plain;
            add(capability(m.name + std::to_string(suffix)), uint16_t(scan << 8));
        }
    }
    for (int f = 1; f <= 12; ++f) add(capability("kf" + std::to_string(f)), function_key(f, NONE));
    // Descriptions that number function keys up to F49 and beyond number
    // them as xterm does: F13 to F24 are F1 to F12 with Shift, then with
    // Ctrl, Ctrl-Shift, Alt and Alt-Shift. Others (the Linux console's)
    // number them otherwise, and their F13 and up are left alone.
    if (capability("kf49").empty()) return;
    static const Modifier kBlocks[6] = {NONE, SHIFT, CTRL, CTRL, ALT, ALT};
    for (int n = 13; n <= 63; ++n)
        add(capability("kf" + std::to_string(n)), function_key((n - 1) % 12 + 1, kBlocks[(n - 1) / 12]));
}

KeyMap::Match KeyMap::match(const std::string& typed) const {
    Match m;
    for (const auto& k : keys_) {
        if (k.first.compare(0, typed.size(), typed) != 0) continue;
        if (k.first.size() == typed.size()) {
            m.key = true;
            m.value = k.second;
        } else {
            m.longer = true;
        }
    }
    return m;
}
