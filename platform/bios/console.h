// The keyboard and the console: keys from a file, standard input or a
// terminal, output to standard output and the emulated text screen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include "machine/machine.h"

// The text screen in video memory: B800h, B000h in mode 7; 40 or 80
// columns of the rows keldo-pc was started with (25, 43 or 50). The video
// fields of the BIOS data area are kept in step with it.
class Screen {
public:
    Screen(Machine& m, int rows);
    static constexpr int COLS = 80;       // the columns of the widest mode
    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int mode() const { return mode_; }
    bool text_mode() const { return text_; }
    // INT 10h 00h: false for a mode the BIOS does not know. Without keep,
    // every page is blanked.
    bool set_mode(int mode, bool keep);
    void store_mode_fields();             // the mode's fields into the BIOS data area
    // Bit 7 of an attribute: blinking (the default) or a bright background.
    bool blink() const { return blink_; }
    void set_blink(bool on);
    bool cursor_hidden() const;           // the cursor shape INT 10h 01h set hides it
    int pages() const { return pages_; }
    // The linear address of a page's first cell.
    uint32_t page_address(int page) const { return base_ + uint32_t(page) * page_bytes_; }
    void put(uint8_t ch);                 // teletype output on the active page
    void set_cursor(int page, int row, int col);
    int cursor_row(int page) const;
    int cursor_col(int page) const;
    int active_page() const;
    bool set_active_page(int page);       // false: no such page
    // Scroll a window of the active page; 0 lines blanks it.
    void scroll_up(int lines, uint8_t attr, int top, int left, int bottom, int right);
    void scroll_down(int lines, uint8_t attr, int top, int left, int bottom, int right);
    // Cells outside the screen read as a blank and are not written.
    void write_cell(int page, int row, int col, uint8_t ch, uint8_t attr);
    uint16_t read_cell(int page, int row, int col) const;
    std::string dump() const;             // rows with trailing blanks cut, then "cursor ROW COL"
    const Machine& machine() const { return m_; }
private:
    uint32_t page_size() const { return page_bytes_; }
    void lay_out();                       // where the pages are, for the mode
    uint32_t cell(int page, int row, int col) const {
        return page_address(page) + uint32_t(row * cols_ + col) * 2;
    }
    // Graphics modes have no cells: what the BIOS would draw as pixels is
    // neither written nor read.
    bool inside(int page, int row, int col) const {
        return text_ && page >= 0 && page < pages_ && row >= 0 && row < rows_ && col >= 0 && col < cols_;
    }
    void blank_pages();
    void scroll(int lines, uint8_t attr, int top, int left, int bottom, int right, int page, bool up);
    Machine& m_;
    int rows_;
    int mode_ = 3, cols_ = COLS;
    bool text_ = true, blink_ = true;
    uint32_t base_ = 0, page_bytes_ = 0;
    int pages_ = 0;
};

// The terminal keldo-pc runs at, where there is one (platform/terminal/):
// the keys typed there, and the screen drawn there.
class TerminalLink {
public:
    virtual ~TerminalLink() = default;
    struct Typed {
        enum Kind { NONE, BYTE, KEY } kind = NONE;
        uint16_t value = 0;                // a byte, or an extended key as (scan << 8) | ascii
    };
    virtual bool reads_keys() const = 0;
    virtual bool shows_screen() const = 0;
    // What has been typed, waiting up to wait_ms for it (-1: until it comes).
    virtual Typed read(int wait_ms) = 0;
    // The screen drawn anew when a frame is due (at every clock upkeep).
    virtual void tick() = 0;
};

class Console {
public:
    Console(Machine& m, Screen& s);
    ~Console();
    // Keys come from this file (or standard input for "-"); without one,
    // from the terminal when there is one, else from standard input.
    bool open_keys(const std::string& path);
    void use_terminal(TerminalLink* terminal);
    bool interactive() const { return typing_; }   // keys typed at a terminal

    // Console output: standard output (unless a terminal shows the screen)
    // and the screen, in order.
    void out(uint8_t ch);
    void out(const std::string& s) { for (char c : s) out(uint8_t(c)); }
    void flush() { std::fflush(stdout); }

    // Keyboard. A key is taken from the source only when a program waits
    // for one or polls and none is pending. Each key is (scan << 8) | ascii.
    bool key_pending();                    // a program's status check
    uint16_t wait_key();                   // stops the machine when no key is left
    bool out_of_keys() const { return out_of_keys_; }
    void flush_keys() { pending_.clear(); }
    bool store_key(uint16_t key);          // INT 16h 05h: false when the buffer is full
    // keldo-pc's own Ctrl-C check: looks at pending keys only, takes a Ctrl-C.
    bool take_pending_ctrl_c();
    bool peek_pending(uint16_t& key) const;
    // While programs run: the terminal's screen is drawn, and what has been
    // typed there becomes pending keys (and Ctrl-] leaves), even when no
    // program looks at the keyboard.
    void poll_terminal();

    // Polls that find nothing after the last key before keldo-pc gives up.
    static constexpr unsigned POLLS_AT_END = 100000;

private:
    bool fetch_key(int wait_ms);           // one key from the source into pending
    void drain_terminal();
    void give_up();                        // out of keys
    unsigned empty_polls_ = 0;
    Machine& m_;
    Screen& screen_;
    FILE* keys_ = nullptr;
    TerminalLink* terminal_ = nullptr;
    bool typing_ = false;                  // keys from the terminal
    bool transcript_ = true;               // console output goes to standard output
    bool out_of_keys_ = false;
    bool last_was_cr_ = false;
    bool utf8_terminal_ = false;           // standard output is a terminal
    std::deque<uint16_t> pending_;
};

uint16_t key_for_ascii(uint8_t ch);   // scan code and character of a typed byte
uint32_t cp437_to_unicode(uint8_t ch);   // a character of the PC's code page
std::string cp437_to_utf8(uint8_t ch);   // the same as UTF-8
// The glyph a text cell shows for a character (the control characters
// 01h to 1Fh and 7Fh have symbols of their own there).
uint32_t cp437_glyph(uint8_t ch);
