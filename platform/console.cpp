// Keyboard input, console output and the text screen.
#include "console.h"
#include <cstring>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
constexpr uint16_t BDA = 0x400;
constexpr uint8_t HOST_EXIT_KEY = 0x1D;   // Ctrl-]
}

// ---- screen ---------------------------------------------------------------

Screen::Screen(Machine& m, int rows) : m_(m), rows_(rows) {
    for (int p = 0; p < 8; ++p)
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < COLS; ++c) write_cell(p, r, c, ' ', 0x07);
}

uint32_t Screen::cell(int page, int row, int col) const {
    uint32_t page_size = uint32_t(((rows_ * COLS * 2) + 0xFFF) & ~0xFFF);
    return (uint32_t(layout::VIDEO_SEG) << 4) + page * page_size + uint32_t(row * COLS + col) * 2;
}

void Screen::write_cell(int page, int row, int col, uint8_t ch, uint8_t attr) {
    m_.wr8(cell(page, row, col), ch);
    m_.wr8(cell(page, row, col) + 1, attr);
}

uint16_t Screen::read_cell(int page, int row, int col) const { return m_.rd16(cell(page, row, col)); }

int Screen::cursor_row(int page) const { return m_.rd8(BDA + 0x51 + page * 2); }
int Screen::cursor_col(int page) const { return m_.rd8(BDA + 0x50 + page * 2); }
int Screen::active_page() const { return m_.rd8(BDA + 0x62); }
void Screen::set_active_page(int page) {
    m_.wr8(BDA + 0x62, uint8_t(page & 7));
    uint32_t page_size = uint32_t(((rows_ * COLS * 2) + 0xFFF) & ~0xFFF);
    m_.wr16(BDA + 0x4E, uint16_t((page & 7) * page_size));
}

void Screen::set_cursor(int page, int row, int col) {
    m_.wr8(BDA + 0x50 + (page & 7) * 2, uint8_t(col));
    m_.wr8(BDA + 0x51 + (page & 7) * 2, uint8_t(row));
}

void Screen::scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    bottom = std::min(bottom, rows_ - 1);
    right = std::min(right, COLS - 1);
    if (top > bottom || left > right) return;
    int page = active_page();
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            int src = r + lines;
            uint16_t v = src <= bottom ? read_cell(page, src, c) : uint16_t(attr << 8 | ' ');
            write_cell(page, r, c, uint8_t(v), uint8_t(v >> 8));
        }
}

void Screen::scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    bottom = std::min(bottom, rows_ - 1);
    right = std::min(right, COLS - 1);
    if (top > bottom || left > right) return;
    int page = active_page();
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;
    for (int r = bottom; r >= top; --r)
        for (int c = left; c <= right; ++c) {
            int src = r - lines;
            uint16_t v = src >= top ? read_cell(page, src, c) : uint16_t(attr << 8 | ' ');
            write_cell(page, r, c, uint8_t(v), uint8_t(v >> 8));
        }
}

void Screen::put(uint8_t ch) {
    int page = active_page();
    int row = cursor_row(page), col = cursor_col(page);
    switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case 8: if (col > 0) --col; break;
    case 7: break;
    default: {
        uint8_t attr = uint8_t(read_cell(page, row, col) >> 8);
        write_cell(page, row, col, ch, attr ? attr : 0x07);
        if (++col >= COLS) { col = 0; ++row; }
    }
    }
    if (row >= rows_) {
        scroll_up(1, 0x07, 0, 0, rows_ - 1, COLS - 1);
        row = rows_ - 1;
    }
    set_cursor(page, row, col);
}

std::string Screen::dump() const {
    std::string out;
    int page = active_page();
    for (int r = 0; r < rows_; ++r) {
        std::string line;
        for (int c = 0; c < COLS; ++c) {
            uint8_t ch = uint8_t(read_cell(page, r, c));
            line += ch ? char(ch) : ' ';
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + "\n";
    }
    out += "cursor " + std::to_string(cursor_row(page)) + " " + std::to_string(cursor_col(page)) + "\n";
    return out;
}

// ---- console --------------------------------------------------------------

Console::Console(Machine& m, Screen& s) : m_(m), screen_(s) {}

Console::~Console() {
    if (saved_termios_) tcsetattr(0, TCSANOW, reinterpret_cast<termios*>(termios_));
    if (keys_ && keys_ != stdin) std::fclose(keys_);
}

bool Console::open_keys(const std::string& path) {
    if (path == "-") {
        keys_ = stdin;
        return true;
    }
    keys_ = std::fopen(path.c_str(), "rb");
    return keys_ != nullptr;
}

void Console::use_terminal_if_interactive() {
    if (keys_) return;
    keys_ = stdin;
    if (!isatty(0)) return;
    static_assert(sizeof(termios) <= sizeof termios_, "termios buffer");
    termios* saved = reinterpret_cast<termios*>(termios_);
    if (tcgetattr(0, saved) != 0) return;
    saved_termios_ = true;
    termios raw = *saved;
    cfmakeraw(&raw);
    raw.c_oflag |= OPOST;   // keep output processing off? DOS sends CR LF itself
    raw.c_oflag &= ~OPOST;
    tcsetattr(0, TCSANOW, &raw);
    raw_terminal_ = true;
}

void Console::out(uint8_t ch) {
    std::fputc(ch, stdout);
    screen_.put(ch);
}

void Console::terminal_clear() {
    if (raw_terminal_) std::fputs("\x1b[H\x1b[2J", stdout);
}

void Console::terminal_cursor(int row, int col) {
    if (raw_terminal_) std::fprintf(stdout, "\x1b[%d;%dH", row + 1, col + 1);
}

int Console::read_source_byte(bool wait) {
    if (!keys_) return -1;
    if (raw_terminal_) {
        std::fflush(stdout);
        pollfd p{0, POLLIN, 0};
        if (poll(&p, 1, wait ? -1 : 0) <= 0) return -2;   // nothing typed yet
        unsigned char b;
        if (::read(0, &b, 1) != 1) return -1;
        return b;
    }
    int b = std::fgetc(keys_);
    return b == EOF ? -1 : b;
}

bool Console::fetch_key() {
    for (;;) {
        int b = read_source_byte(true);
        if (b == -2) return false;
        if (b < 0) return false;
        if (raw_terminal_ && b == HOST_EXIT_KEY) {
            m_.stop(Machine::Stop::Exit, 0);
            return false;
        }
        // CR, LF, or CR LF together is one Enter.
        if (b == '\n' && last_was_cr_) { last_was_cr_ = 0; continue; }
        last_was_cr_ = b == '\r';
        if (b == '\n') b = '\r';
        pending_.push_back(key_for_ascii(uint8_t(b)));
        return true;
    }
}

bool Console::key_pending() {
    if (!pending_.empty()) return true;
    if (raw_terminal_) {
        int b = read_source_byte(false);
        if (b < 0) return false;
        if (b == HOST_EXIT_KEY) { m_.stop(Machine::Stop::Exit, 0); return false; }
        if (b == '\n') b = '\r';
        pending_.push_back(key_for_ascii(uint8_t(b)));
        return true;
    }
    return fetch_key();
}

uint16_t Console::wait_key() {
    if (pending_.empty() && !fetch_key()) {
        if (m_.exit_status() == 0 && !out_of_keys_) {
            out_of_keys_ = true;
            std::fflush(stdout);
            std::fprintf(stderr, "keldo-pc: out of keys\n");
            m_.stop(Machine::Stop::OutOfKeys, 3);
        }
        return 0;
    }
    uint16_t k = pending_.front();
    pending_.pop_front();
    return k;
}

bool Console::peek_pending(uint16_t& key) const {
    if (pending_.empty()) return false;
    key = pending_.front();
    return true;
}

bool Console::take_pending_ctrl_c() {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
        if ((*it & 0xFF) == 3) {
            pending_.erase(pending_.begin(), it + 1);
            return true;
        }
    }
    return false;
}

uint16_t key_for_ascii(uint8_t ch) {
    static const char row1[] = "1234567890-=";
    static const char row2[] = "qwertyuiop[]";
    static const char row3[] = "asdfghjkl;'`";
    static const char row4[] = "\\zxcvbnm,./";
    static const char shift1[] = "!@#$%^&*()_+";
    static const char shift2[] = "QWERTYUIOP{}";
    static const char shift3[] = "ASDFGHJKL:\"~";
    static const char shift4[] = "|ZXCVBNM<>?";
    uint8_t scan = 0;
    auto find = [&](const char* set, uint8_t base) {
        const char* p = std::strchr(set, ch);
        if (ch && p) scan = uint8_t(base + (p - set));
    };
    find(row1, 0x02); find(shift1, 0x02);
    find(row2, 0x10); find(shift2, 0x10);
    find(row3, 0x1E); find(shift3, 0x1E);
    find(row4, 0x2B); find(shift4, 0x2B);
    if (ch == ' ') scan = 0x39;
    if (ch == '\r') scan = 0x1C;
    if (ch == 8) scan = 0x0E;
    if (ch == 9) scan = 0x0F;
    if (ch == 27) scan = 0x01;
    if (ch >= 1 && ch <= 26 && !scan) {   // Ctrl-letter: the letter's key
        const char* p = std::strchr(row2, 'a' + ch - 1);
        const char* q = std::strchr(row3, 'a' + ch - 1);
        const char* r = std::strchr(row4, 'a' + ch - 1);
        scan = p ? uint8_t(0x10 + (p - row2)) : q ? uint8_t(0x1E + (q - row3)) : r ? uint8_t(0x2B + (r - row4)) : 0;
    }
    return uint16_t(scan << 8 | ch);
}
