// The keyboard and the console: keys from a file or the terminal, output to
// standard output and the emulated text screen.
#pragma once
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include "machine/machine.h"

// The text screen in video memory at B800:0000, 80 columns.
class Screen {
public:
    Screen(Machine& m, int rows);
    int rows() const { return rows_; }
    static constexpr int COLS = 80;
    int pages() const;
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
private:
    uint32_t page_size() const;
    uint32_t cell(int page, int row, int col) const;
    bool inside(int page, int row, int col) const;
    void scroll(int lines, uint8_t attr, int top, int left, int bottom, int right, int page, bool up);
    Machine& m_;
    int rows_;
};

class Console {
public:
    Console(Machine& m, Screen& s);
    ~Console();
    // Keys come from this file (or standard input for "-"); without one,
    // from the terminal when standard input is one, else from standard input.
    bool open_keys(const std::string& path);
    void use_terminal_if_interactive();
    bool interactive() const { return raw_terminal_; }

    // Console output: standard output and the screen, in order.
    void out(uint8_t ch);
    void out(const std::string& s) { for (char c : s) out(uint8_t(c)); }
    void flush() { std::fflush(stdout); }
    void terminal_clear();                 // screen operations on a real terminal
    void terminal_cursor(int row, int col);
    void terminal_redraw(int top, int bottom);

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
    // While programs run: at a terminal, what has been typed becomes pending
    // keys (and Ctrl-] leaves), even when no program looks at the keyboard.
    void poll_terminal();

    // Polls that find nothing after the last key before keldo-pc gives up.
    static constexpr unsigned POLLS_AT_END = 100000;

private:
    bool fetch_key(int wait_ms);           // one key from the source into pending
    int read_source_byte(int wait_ms);
    void terminal_escape();
    void drain_terminal();
    void give_up();                        // out of keys
    unsigned empty_polls_ = 0;
    Machine& m_;
    Screen& screen_;
    FILE* keys_ = nullptr;
    bool raw_terminal_ = false;            // keys from a terminal in raw mode
    bool terminal_screen_ = false;         // and output to it
    bool out_of_keys_ = false;
    bool last_was_cr_ = false;
    bool utf8_terminal_ = false;           // standard output is a terminal
    std::deque<uint16_t> pending_;
};

uint16_t key_for_ascii(uint8_t ch);   // scan code and character of a typed byte
std::string cp437_to_utf8(uint8_t ch);   // a character of the PC's code page as UTF-8
