// VFAT long names.
#include "fs/fat/long_names.h"
#include <map>
#include "bios/console.h"
#include "fs/dos_names.h"

namespace fat {

namespace {

// Code page 437 in UCS-2, from the console's table of it.
uint16_t ucs2_of(uint8_t ch) {
    if (ch < 0x80) return ch;
    std::string u = cp437_to_utf8(ch);
    auto b = [&](size_t i) { return uint16_t(uint8_t(u[i]) & 0x3F); };
    if (u.size() == 2) return uint16_t((uint8_t(u[0]) & 0x1F) << 6 | b(1));
    if (u.size() == 3) return uint16_t((uint8_t(u[0]) & 0x0F) << 12 | b(1) << 6 | b(2));
    return '_';
}

char byte_of(uint16_t u) {
    if (u < 0x80) return char(u);
    static const std::map<uint16_t, uint8_t> page = [] {
        std::map<uint16_t, uint8_t> m;
        for (int ch = 0x80; ch < 0x100; ++ch) m.emplace(ucs2_of(uint8_t(ch)), uint8_t(ch));
        return m;
    }();
    auto it = page.find(u);
    return it == page.end() ? '_' : char(it->second);
}

// The 13 characters an entry holds, in their three places.
uint16_t* char_slot(LongNameEntry& e, unsigned i) {
    if (i < 5) return &e.chars1[i];
    if (i < 11) return &e.chars2[i - 5];
    return &e.chars3[i - 11];
}

}  // namespace

uint8_t name_checksum(const char* name11) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + uint8_t(name11[i]));
    return sum;
}

std::vector<LongNameEntry> long_entries(const std::string& name, uint8_t checksum) {
    std::vector<LongNameEntry> out;
    if (name.empty() || name.size() > 255) return out;
    unsigned count = unsigned((name.size() + CHARS_PER_LONG - 1) / CHARS_PER_LONG);
    for (unsigned k = count; k >= 1; --k) {
        LongNameEntry e{};
        e.order = uint8_t(k | (k == count ? LAST_LONG : 0));
        e.attrs = LONG_NAME;
        e.checksum = checksum;
        for (unsigned i = 0; i < CHARS_PER_LONG; ++i) {
            size_t at = (k - 1) * CHARS_PER_LONG + i;
            // The name ends with a 0000h when it does not fill the entry; FFFFh pads the rest.
            *char_slot(e, i) = at < name.size() ? ucs2_of(uint8_t(name[at])) : at == name.size() ? 0x0000 : 0xFFFF;
        }
        out.push_back(e);
    }
    return out;
}

void LongNameReader::take(const LongNameEntry& e) {
    unsigned order = e.order & 0x1F;
    if (e.order & LAST_LONG) {
        if (order == 0 || order > MAX_LONG_ENTRIES) return reset();
        chars_.assign(order * CHARS_PER_LONG, 0);
        checksum_ = e.checksum;
    } else if (expected_ == 0 || order != expected_ || e.checksum != checksum_) {
        return reset();
    }
    LongNameEntry copy = e;
    for (unsigned i = 0; i < CHARS_PER_LONG; ++i) chars_[(order - 1) * CHARS_PER_LONG + i] = *char_slot(copy, i);
    expected_ = uint8_t(order - 1);
}

std::string LongNameReader::finish(uint8_t checksum) {
    belongs_ = expected_ == 0 && !chars_.empty() && checksum == checksum_;
    std::string name = belongs_ ? name_of(chars_) : std::string();
    chars_.clear();
    expected_ = 0;
    return name;
}

// The name the pieces hold, or none when a reader must not take it: one
// that ends before its last piece, or goes on after its 0000h with
// anything but FFFFh, is longer than 255 characters, is "." or "..", or
// holds a character long names may not hold.
std::string LongNameReader::name_of(const std::u16string& chars) {
    size_t end = chars.find(u'\0');
    if (end == std::u16string::npos) {
        end = chars.size();
    } else if (end + CHARS_PER_LONG < chars.size() ||
               chars.find_first_not_of(u'\xFFFF', end + 1) != std::u16string::npos) {
        return "";
    }
    std::string name;
    for (size_t i = 0; i < end; ++i) {
        if (chars[i] == 0xFFFF) return "";
        name += byte_of(uint16_t(chars[i]));
    }
    if (!dosname::valid_long_name(name) || name == "." || name == "..") return "";
    return name;
}

std::string short_name_of(const DirEntry& e) {
    std::string base(e.name, 8), ext(e.name + 8, 3);
    if (uint8_t(base[0]) == KANJI_E5) base[0] = char(DELETED);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!ext.empty() && ext.back() == ' ') ext.pop_back();
    return ext.empty() ? base : base + "." + ext;
}

}  // namespace fat
