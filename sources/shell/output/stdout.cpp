// Standard output: counted writes to handle 1, texts, line ends and the pager.
#include "output.h"
#include "dos.h"
#include "farmem.h"
#include "../batch/batch.h"
#include "../core/text.h"

uint8_t paging_enabled = 0;
uint16_t paged_line_count = 0;

namespace {

const char line_end[] = "\r\n";

// One DOS write. A short count (a full disk) is not a refusal.
bool write_piece(uint16_t segment, uint16_t offset, uint16_t count) {
    return dos_transfer(DOS_WRITE, 1, segment, offset, count).ok;
}

// With fewer than three rows a page would hold nothing but the pause line,
// and the pause's own line end would start the next pause at once.
constexpr uint16_t MIN_PAGE_LINES = 2;

}  // namespace

bool write_stdout_far(uint16_t segment, uint16_t offset, uint16_t count) {
    if (!paging_enabled) return write_piece(segment, offset, count);
    bool ok = true;
    while (count) {
        uint16_t piece = 0;
        while (piece < count && peek8(segment, uint16_t(offset + piece)) != '\n') ++piece;
        if (piece == count) return write_piece(segment, offset, count) && ok;
        ++piece;   // the line feed belongs to its line
        if (!write_piece(segment, offset, piece)) ok = false;
        count_output_line();
        offset = uint16_t(offset + piece);
        count = uint16_t(count - piece);
    }
    return ok;
}

bool write_stdout(const char* bytes, uint16_t count) {
    return write_stdout_far(own_segment(), offset_of(bytes), count);
}

bool print_text(const char* text) {
    uint16_t n = text_length(text);
    if (n == 0) return true;
    return write_stdout(text, n);
}

bool print_newline() { return print_text(line_end); }

void set_paging(bool on) {
    paging_enabled = on ? 0xFF : 0;
    if (on) paged_line_count = 0;
}

void count_output_line() {
    ++paged_line_count;
    if (!paging_enabled) return;
    uint16_t page = screen_rows() - 1;
    if (page < MIN_PAGE_LINES) page = MIN_PAGE_LINES;
    if (paged_line_count < page) return;
    paged_line_count = 0;
    // The pause ends its line through this pager: that line is the first
    // of the new page.
    if (stdout_is_device()) pause_command(nullptr, 0, nullptr);
}

bool stdout_is_device() {
    bool ok;
    uint16_t info = dos_device_info(1, ok);
    return !ok || (info & 0x80);
}

uint16_t screen_rows() {
    uint8_t last_row = peek8(0x40, 0x84);
    // Adapters older than the EGA leave the byte 0: their screens have 25 rows.
    return last_row ? uint16_t(last_row + 1) : 25;
}
