// The PC's text screen drawn on a terminal through ncurses. A copy of what
// the terminal shows is kept; each frame compares video memory with it and
// hands ncurses only the cells that changed.
#pragma once
#include <cstdint>
#include <map>
#include <vector>
#include "bios/console.h"

class ScreenView {
public:
    explicit ScreenView(const Screen& s);   // on the ncurses screen in use
    // A frame: what changed since the last one, or (all) everything anew.
    void draw(bool all);
    // The first row of the terminal below what it shows of the screen.
    int row_below() const;

private:
    // What a frame depends on besides the cells.
    struct Layout {
        int mode = -1, cols = 0, rows = 0, page = 0, term_rows = 0, term_cols = 0;
        bool blink = false;
        bool operator==(const Layout& o) const {
            return mode == o.mode && cols == o.cols && rows == o.rows && page == o.page && term_rows == o.term_rows &&
                   term_cols == o.term_cols && blink == o.blink;
        }
    };
    struct Style {
        unsigned attrs = 0;      // ncurses video attributes
        short pair = 0;
        bool blank = false;    // the character does not show
    };
    struct Cursor {
        int row = -1, col = -1;
        bool operator==(const Cursor& o) const { return row == o.row && col == o.col; }
    };
    Layout layout_now() const;
    void draw_graphics_notice();
    void draw_size_notice();
    void put_cell(int row, int col, uint16_t cell);
    const Style& style(uint8_t attribute);
    Style colour_style(uint8_t attribute);
    Style mono_style(uint8_t attribute);
    short pair(int fg, int bg);
    void show_cursor(const Cursor& c);
    void put_text(int row, int col, const char* text, unsigned attrs);

    const Screen& screen_;
    bool colours_ = false, colours16_ = false;
    Layout layout_;
    int rows_shown_ = 0, cols_shown_ = 0;
    std::vector<uint16_t> shown_, now_;
    Cursor cursor_;
    int cursor_shown_ = -1;                // not yet set
    Style styles_[256];
    bool style_known_[256] = {};
    std::map<int, short> pairs_;
    short next_pair_ = 1;
};
