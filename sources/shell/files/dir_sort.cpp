// DIR /O: the keys that order the entries, and the entries of one folder
// gathered in a DOS block and sorted there.
//
// The block holds, from its start, two arrays of index words (each the
// segment of a record) that a merge sort passes the entries between, and
// from its end downwards one record per entry, each on paragraphs of its
// own: its key, then its attributes, stamp, size and names.
#include "dir_listing.h"
#include "farmem.h"
#include "../core/command_memory.h"
#include "../core/text.h"

namespace {

// The most DIR asks for, and the least worth having.
constexpr uint16_t LARGEST_BLOCK = 0x4000, SMALLEST_BLOCK = 0x40;   // paragraphs: 256 KB, 1 KB
// Both index arrays lie within the block's first 64 KB.
constexpr uint16_t MOST_ENTRIES = 0x3FFF;

struct record_head {
    uint8_t attributes;
    uint32_t stamp;          // the creation time, then its date
    uint32_t size;
    uint16_t short_length;   // the names follow with their NULs: short, then long
    uint16_t long_length;
} __attribute__((packed));
static_assert(sizeof(record_head) == 13, "sort record head");

// Name part and extension of a short name, upper case, NULs after them.
void put_name_key(uint8_t* key, const char* name, uint8_t part_length, bool extension) {
    const char* p = name;
    if (extension) {
        while (*p && *p != '.') ++p;
        if (*p) ++p;
    }
    for (uint8_t i = 0; i < part_length; ++i) {
        char c = *p && (extension || *p != '.') ? *p++ : 0;
        key[i] = uint8_t(upper_char(c));
    }
}

void put_big_endian(uint8_t* key, uint32_t value) {
    for (int8_t i = 3; i >= 0; --i, value >>= 8) key[i] = uint8_t(value);
}

// True when the key at segment b comes before the key at segment a.
bool key_before(uint16_t b, uint16_t a, uint16_t length) {
    uint32_t si = 0, di = 0, count = length;
    bool below;
    asm volatile("pushw %%ds\n\tmovw %w4, %%ds\n\tmovw %w5, %%es\n\trepe cmpsb\n\tpopw %%ds\n\tpushw %%ds\n\tpopw %%es"
                 : "+S"(si), "+D"(di), "+c"(count), "=@ccb"(below)
                 : "r"(b), "r"(a)
                 : "memory", "cc");
    return below;
}

}  // namespace

uint8_t make_sort_key(uint8_t* key, const find_record& r, const dir_options& o) {
    uint8_t* p = key;
    // "." and ".." stay at the head, in that order, whatever the keys.
    *p++ = is_dot_entry(r) ? uint8_t(r.short_name[1] ? 1 : 0) : 2;
    bool folder = r.attributes & ATTR_DIRECTORY;
    for (uint8_t k = 0; k < o.key_count; ++k) {
        uint8_t* start = p;
        switch (o.keys[k] & ~SORT_REVERSED) {
        case KEY_NAME:
            put_name_key(p, r.short_name, 8, false);
            put_name_key(p + 8, r.short_name, 3, true);
            p += 11;
            break;
        case KEY_EXTENSION:
            put_name_key(p, r.short_name, 3, true);
            p += 3;
            break;
        case KEY_FOLDERS_FIRST:
            *p++ = folder ? 0 : 1;
            break;
        case KEY_SIZE:
            put_big_endian(p, folder ? 0 : r.size_low);
            p += 4;
            break;
        default: {   // KEY_DATE: the stamp the listing shows
            uint16_t stamp[2];
            __builtin_memcpy(stamp, r.creation_time, sizeof stamp);
            put_big_endian(p, uint32_t(stamp[1]) << 16 | stamp[0]);
            p += 4;
        }
        }
        if (o.keys[k] & SORT_REVERSED)
            for (uint8_t* q = start; q < p; ++q) *q = uint8_t(~*q);
    }
    return uint8_t(p - key);
}

void take_sort_area(sort_area& area) {
    area = sort_area{};
    for (uint16_t size = LARGEST_BLOCK; size >= SMALLEST_BLOCK; size >>= 1) {
        area.segment = take_command_block(size);
        if (!area.segment) continue;
        area.end = uint16_t(area.segment + size);
        break;
    }
    clear_sort_area(area);
}

void give_back_sort_area(sort_area& area) {
    give_back_command_block(area.segment);
    area.segment = 0;
}

void clear_sort_area(sort_area& area) {
    area.count = 0;
    area.low = area.end;
}

__attribute__((noinline)) bool add_sort_entry(sort_area& area, const find_record& r, const dir_options& o) {
    if (!area.segment || area.count == MOST_ENTRIES) return false;
    struct {
        uint8_t key[SORT_KEY_SIZE];
        record_head head;
    } __attribute__((packed)) start;
    uint8_t k = make_sort_key(start.key, r, o);
    area.key_length = k;
    record_head& h = *reinterpret_cast<record_head*>(start.key + k);
    h.attributes = uint8_t(r.attributes);
    __builtin_memcpy(&h.stamp, r.creation_time, sizeof h.stamp);
    h.size = r.size_low;
    h.short_length = text_length(r.short_name);
    h.long_length = text_length(r.long_name);
    uint16_t names = uint16_t(k + sizeof h);
    uint16_t paragraphs = uint16_t((names + h.short_length + h.long_length + 2 + 15) / 16);
    // The two index arrays need 4 bytes for each entry, this one's too.
    if (area.low - area.segment < paragraphs + (area.count + 4) / 4) return false;
    uint16_t segment = uint16_t(area.low - paragraphs);
    far_write(segment, 0, &start, names);
    far_write(segment, names, r.short_name, uint16_t(h.short_length + 1));
    far_write(segment, uint16_t(names + h.short_length + 1), r.long_name, uint16_t(h.long_length + 1));
    poke16(area.segment, uint16_t(area.count * 2), segment);
    area.low = segment;
    ++area.count;
    return true;
}

// A merge sort from the bottom up, between the two index arrays; stable, so
// entries whose keys are equal keep the order DOS found them in.
void sort_entries(sort_area& area) {
    uint16_t n = area.count, from = 0, to = uint16_t(n * 2);
    for (uint16_t width = 1; width < n; width = uint16_t(width * 2)) {
        for (uint16_t low = 0; low < n; low = uint16_t(low + 2 * width)) {
            uint16_t middle = n - low > width ? uint16_t(low + width) : n;
            uint16_t high = n - middle > width ? uint16_t(middle + width) : n;
            uint16_t i = low, j = middle;
            for (uint16_t k = low; k < high; ++k) {
                uint16_t a = i < middle ? peek16(area.segment, uint16_t(from + i * 2)) : 0;
                uint16_t b = j < high ? peek16(area.segment, uint16_t(from + j * 2)) : 0;
                bool take_b = i == middle || (j < high && key_before(b, a, area.key_length));
                poke16(area.segment, uint16_t(to + k * 2), take_b ? b : a);
                if (take_b) ++j;
                else ++i;
            }
        }
        uint16_t t = from;
        from = to;
        to = t;
    }
    area.order = from;
}

void read_sort_entry(const sort_area& area, uint16_t place, find_record& r) {
    uint16_t segment = peek16(area.segment, uint16_t(area.order + place * 2));
    record_head h;
    far_read(&h, segment, area.key_length, sizeof h);
    r.attributes = h.attributes;
    __builtin_memcpy(r.creation_time, &h.stamp, sizeof h.stamp);
    r.size_low = h.size;
    uint16_t names = uint16_t(area.key_length + sizeof h);
    far_read(r.short_name, segment, names, uint16_t(h.short_length + 1));
    far_read(r.long_name, segment, uint16_t(names + h.short_length + 1), uint16_t(h.long_length + 1));
}
