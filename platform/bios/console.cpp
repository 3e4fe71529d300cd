// Keyboard input, console output and the text screen.
#include "bios/console.h"
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr uint16_t BDA = 0x400;
constexpr uint8_t HOST_EXIT_KEY = 0x1D;   // Ctrl-]

// The characters 80h to FFh of the PC's code page 437, as Unicode.
constexpr uint16_t kCodePage437[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// What a text cell shows for the control characters 00h to 1Fh.
constexpr uint16_t kControlGlyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
}  // namespace

uint32_t cp437_to_unicode(uint8_t ch) { return ch < 0x80 ? ch : kCodePage437[ch - 0x80]; }

uint32_t cp437_glyph(uint8_t ch) {
    if (ch == 0) return ' ';
    if (ch < 0x20) return kControlGlyphs[ch];
    if (ch == 0x7F) return 0x2302;
    return cp437_to_unicode(ch);
}

std::string cp437_to_utf8(uint8_t ch) {
    uint32_t u = cp437_to_unicode(ch);
    std::string out;
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | u >> 6);
        out += char(0x80 | (u & 0x3F));
    } else {
        out += char(0xE0 | u >> 12);
        out += char(0x80 | (u >> 6 & 0x3F));
        out += char(0x80 | (u & 0x3F));
    }
    return out;
}

// ---- screen ---------------------------------------------------------------

namespace {

// The video modes the BIOS sets: columns, text or graphics, and the value
// of the mode select register the BIOS data area keeps at 0040:0065h.
struct VideoMode {
    int number, cols;
    bool text;
    uint8_t select;
};
constexpr VideoMode kModes[] = {
    {0x00, 40, true, 0x2C},  {0x01, 40, true, 0x28},  {0x02, 80, true, 0x2D},  {0x03, 80, true, 0x29},
    {0x04, 40, false, 0x2A}, {0x05, 40, false, 0x2E}, {0x06, 80, false, 0x1E}, {0x07, 80, true, 0x29},
    {0x0D, 40, false, 0x29}, {0x0E, 80, false, 0x29}, {0x0F, 80, false, 0x29}, {0x10, 80, false, 0x29},
    {0x11, 80, false, 0x29}, {0x12, 80, false, 0x29}, {0x13, 40, false, 0x29},
};
constexpr uint8_t SELECT_BLINK = 0x20;

const VideoMode* find_mode(int number) {
    for (const VideoMode& v : kModes)
        if (v.number == number) return &v;
    return nullptr;
}

}  // namespace

Screen::Screen(Machine& m, int rows) : m_(m), rows_(rows) {
    lay_out();
    blank_pages();
}

void Screen::blank_pages() {
    for (int p = 0; p < pages(); ++p)
        for (int r = 0; r < rows_; ++r)
            for (int c = 0; c < cols_; ++c) write_cell(p, r, c, ' ', 0x07);
}

bool Screen::set_mode(int mode, bool keep) {
    const VideoMode* v = find_mode(mode);
    if (!v) return false;
    mode_ = mode;
    cols_ = v->cols;
    text_ = v->text;
    blink_ = true;
    lay_out();
    store_mode_fields();
    set_active_page(0);
    for (int p = 0; p < 8; ++p) set_cursor(p, 0, 0);
    if (!keep) blank_pages();
    return true;
}

void Screen::store_mode_fields() {
    const VideoMode* v = find_mode(mode_);
    m_.wr8(BDA + 0x49, uint8_t(mode_));
    m_.wr16(BDA + 0x4A, uint16_t(cols_));
    m_.wr16(BDA + 0x4C, uint16_t(page_size()));
    m_.wr8(BDA + 0x65, uint8_t((v->select & ~SELECT_BLINK) | (blink_ ? SELECT_BLINK : 0)));
}

void Screen::set_blink(bool on) {
    blink_ = on;
    m_.wr8(BDA + 0x65, uint8_t((m_.rd8(BDA + 0x65) & ~SELECT_BLINK) | (on ? SELECT_BLINK : 0)));
}

// INT 10h 01h: bit 5 of the start line hides the cursor, and so does a
// start line below the end line, as on a VGA.
bool Screen::cursor_hidden() const {
    uint8_t end = m_.rd8(BDA + 0x60), start = m_.rd8(BDA + 0x61);
    return (start & 0x20) || (start & 0x1F) > (end & 0x1F);
}

// A page is the screen's cells rounded up to 2 KB in 40 columns (as the
// BIOS has them) and to 4 KB in 80; as many pages as fit into the 32 KB of
// text memory.
void Screen::lay_out() {
    uint32_t unit = cols_ == 40 ? 0x800 : 0x1000;
    page_bytes_ = (uint32_t(rows_ * cols_ * 2) + unit - 1) & ~(unit - 1);
    pages_ = int(0x8000 / page_bytes_);
    base_ = uint32_t(mode_ == 7 ? 0xB000 : layout::VIDEO_SEG) << 4;
}

void Screen::write_cell(int page, int row, int col, uint8_t ch, uint8_t attr) {
    if (!inside(page, row, col)) return;
    m_.wr8(cell(page, row, col), ch);
    m_.wr8(cell(page, row, col) + 1, attr);
}

uint16_t Screen::read_cell(int page, int row, int col) const {
    return inside(page, row, col) ? m_.rd16(cell(page, row, col)) : uint16_t(0x0720);
}

int Screen::cursor_row(int page) const { return m_.rd8(BDA + 0x51 + (page & 7) * 2); }
int Screen::cursor_col(int page) const { return m_.rd8(BDA + 0x50 + (page & 7) * 2); }
int Screen::active_page() const { return m_.rd8(BDA + 0x62); }

bool Screen::set_active_page(int page) {
    if (page < 0 || page >= pages()) return false;
    m_.wr8(BDA + 0x62, uint8_t(page));
    m_.wr16(BDA + 0x4E, uint16_t(page * page_size()));
    return true;
}

void Screen::set_cursor(int page, int row, int col) {
    m_.wr8(BDA + 0x50 + (page & 7) * 2, uint8_t(col));
    m_.wr8(BDA + 0x51 + (page & 7) * 2, uint8_t(row));
}

void Screen::scroll(int lines, uint8_t attr, int top, int left, int bottom, int right, int page, bool up) {
    bottom = std::min(bottom, rows_ - 1);
    right = std::min(right, cols_ - 1);
    if (top > bottom || left > right) return;
    if (!inside(page, top, left)) return;   // a page beyond the screen's: nothing to write
    int height = bottom - top + 1;
    if (lines == 0 || lines > height) lines = height;   // 0: blank the window
    if (left == 0 && right == cols_ - 1 && lines < height) {
        // Whole rows lie one after the other: the rows that stay move in one
        // piece, as scrolling is what most console output costs.
        int from = up ? top + lines : top, to = up ? top : top + lines;
        m_.move(cell(page, to, 0), cell(page, from, 0), uint32_t((height - lines) * cols_ * 2));
        top = up ? bottom - lines + 1 : top;
        bottom = top + lines - 1;
        height = lines;
    }
    for (int i = 0; i < height; ++i) {
        int r = up ? top + i : bottom - i;
        int src = up ? r + lines : r - lines;
        bool from_window = up ? src <= bottom : src >= top;
        if (from_window) {   // a row at a time
            m_.move(cell(page, r, left), cell(page, src, left), uint32_t(right - left + 1) * 2);
            continue;
        }
        uint8_t blank[COLS * 2];
        for (int c = 0; c <= right - left; ++c) {
            blank[2 * c] = ' ';
            blank[2 * c + 1] = attr;
        }
        m_.write(cell(page, r, left), blank, uint32_t(right - left + 1) * 2);
    }
}

void Screen::scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    scroll(lines, attr, top, left, bottom, right, active_page(), true);
}

void Screen::scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right) {
    scroll(lines, attr, top, left, bottom, right, active_page(), false);
}

// Teletype output on the active page: CR, LF, BS and BEL act, anything else
// is written with the attribute already in its cell.
void Screen::put(uint8_t ch) {
    int page = active_page();
    int row = std::min(cursor_row(page), rows_ - 1), col = std::min(cursor_col(page), cols_ - 1);
    switch (ch) {
    case '\r': col = 0; break;
    case '\n': ++row; break;
    case 8: if (col > 0) --col; break;
    case 7: break;
    default: {
        if (inside(page, row, col)) {
            uint32_t at = cell(page, row, col);
            m_.wr8(at, ch);
            if (!m_.rd8(at + 1)) m_.wr8(at + 1, 0x07);
        }
        if (++col >= cols_) {
            col = 0;
            ++row;
        }
    }
    }
    if (row >= rows_) {
        scroll(1, 0x07, 0, 0, rows_ - 1, cols_ - 1, page, true);
        row = rows_ - 1;
    }
    set_cursor(page, row, col);
}

std::string Screen::dump() const {
    std::string out;
    int page = active_page();
    for (int r = 0; r < rows_; ++r) {
        std::string line;
        for (int c = 0; c < cols_; ++c) {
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

// What a terminal shows is text in UTF-8; a transcript keeps the bytes.
Console::Console(Machine& m, Screen& s) : m_(m), screen_(s), utf8_terminal_(isatty(1)) {}

Console::~Console() {
    if (keys_ && keys_ != stdin) std::fclose(keys_);
}

bool Console::open_keys(const std::string& path) {
    if (path == "-") {
        keys_ = stdin;
        return true;
    }
    keys_ = std::fopen(path.c_str(), "rb");
    // A folder opens, but reads as no keys at all.
    struct stat st;
    if (keys_ && fstat(fileno(keys_), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(keys_);
        keys_ = nullptr;
    }
    return keys_ != nullptr;
}

// Without a key file the keys are the terminal's when it reads them, else
// standard input's.
void Console::use_terminal(TerminalLink* terminal) {
    terminal_ = terminal;
    transcript_ = !terminal || !terminal->shows_screen();
    typing_ = !keys_ && terminal && terminal->reads_keys();
    if (!keys_ && !typing_) keys_ = stdin;
}

void Console::out(uint8_t ch) {
    if (transcript_) {
        if (ch >= 0x80 && utf8_terminal_) std::fputs(cp437_to_utf8(ch).c_str(), stdout);
        else std::fputc(ch, stdout);
    }
    screen_.put(ch);
}

// One key from the source into the pending keys. wait_ms: how long to wait
// for a typed key at a terminal (-1: until one comes). In a key file a 00h
// byte is followed by the scan code of an extended key.
bool Console::fetch_key(int wait_ms) {
    for (;;) {
        // After Ctrl-] (taken by an earlier look at the terminal) nothing
        // more is read: a wait for a key would never end.
        if (m_.stopped()) return false;
        int b;
        if (typing_) {
            if (transcript_) std::fflush(stdout);   // what the terminal shows so far
            TerminalLink::Typed t = terminal_->read(wait_ms);
            if (t.kind == TerminalLink::Typed::NONE) return false;
            if (t.kind == TerminalLink::Typed::KEY) {
                last_was_cr_ = false;
                pending_.push_back(t.value);
                return true;
            }
            b = t.value;
            if (b == HOST_EXIT_KEY) {
                m_.stop(Machine::Stop::Exit, 0);
                return false;
            }
            if (b == 0x7F) b = 8;   // the terminal's Backspace
        } else {
            if (!keys_) return false;
            b = std::fgetc(keys_);
            if (b == EOF) return false;
            if (b == 0) {
                int scan = std::fgetc(keys_);
                if (scan == EOF) return false;
                last_was_cr_ = false;
                pending_.push_back(uint16_t(scan << 8));
                return true;
            }
        }
        // CR, LF, or CR LF together is one Enter.
        if (b == '\n' && last_was_cr_) {
            last_was_cr_ = false;
            continue;
        }
        last_was_cr_ = b == '\r';
        if (b == '\n') b = '\r';
        pending_.push_back(key_for_ascii(uint8_t(b)));
        return true;
    }
}

// At a terminal keys come when they are typed: everything typed so far
// waits in the pending keys, as in the BIOS keyboard buffer.
void Console::drain_terminal() {
    while (typing_ && pending_.size() < 16 && fetch_key(0)) {}
}

void Console::poll_terminal() {
    if (!terminal_) return;
    terminal_->tick();
    while (typing_ && !m_.stopped() && fetch_key(0)) {}
}

bool Console::key_pending() {
    drain_terminal();
    if (!pending_.empty()) return true;
    if (typing_ || fetch_key(0)) return !pending_.empty();
    // The keys have run out: a program that only polls would wait forever.
    if (++empty_polls_ >= POLLS_AT_END && !m_.stopped()) give_up();
    return false;
}

void Console::give_up() {
    if (out_of_keys_ || m_.stopped()) return;
    out_of_keys_ = true;
    Machine::diag("keldo-pc: out of keys\n");
    m_.stop(Machine::Stop::OutOfKeys, 3);
}

uint16_t Console::wait_key() {
    if (pending_.empty() && !fetch_key(-1)) {
        give_up();
        return 0;
    }
    uint16_t k = pending_.front();
    pending_.pop_front();
    return k;
}

bool Console::store_key(uint16_t key) {
    if (pending_.size() >= 16) return false;
    pending_.push_back(key);
    return true;
}

bool Console::peek_pending(uint16_t& key) const {
    if (pending_.empty()) return false;
    key = pending_.front();
    return true;
}

// As DOS looks at the console: only the next key counts; one typed
// before the Ctrl-C is read first.
bool Console::take_pending_ctrl_c() {
    drain_terminal();
    if (pending_.empty() || (pending_.front() & 0xFF) != 3) return false;
    pending_.pop_front();
    return true;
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
