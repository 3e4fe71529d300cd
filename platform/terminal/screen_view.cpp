// Drawing the PC's text screen: each cell's glyph and attribute as the
// terminal's colours and video attributes, the cursor where the BIOS has
// it, and a plain notice where the terminal cannot show the screen whole.
#include "terminal/screen_view.h"
#include <curses.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// The PC's colour numbers (blue 1, green 2, red 4) as ncurses's.
constexpr short kColours[8] = {COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
                               COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

bool blank_cell(uint16_t cell) {
    uint8_t ch = uint8_t(cell), attribute = uint8_t(cell >> 8);
    return (ch == ' ' || ch == 0 || ch == 0xFF) && !(attribute & 0x70);
}

}  // namespace

ScreenView::ScreenView(const Screen& s) : screen_(s) {
    colours_ = has_colors();
    colours16_ = colours_ && COLORS >= 16;
}

ScreenView::Layout ScreenView::layout_now() const {
    Layout l;
    l.mode = screen_.mode();
    l.cols = screen_.cols();
    l.rows = screen_.rows();
    l.page = screen_.active_page();
    l.blink = screen_.blink();
    getmaxyx(stdscr, l.term_rows, l.term_cols);
    return l;
}

void ScreenView::draw(bool all) {
    Layout l = layout_now();
    if (!(l == layout_)) {
        all = true;
        if (l.mode != layout_.mode || l.blink != layout_.blink) std::fill(std::begin(style_known_), std::end(style_known_), false);
        layout_ = l;
    }
    if (all) werase(stdscr);
    if (!screen_.text_mode()) {
        if (!all) return;
        draw_graphics_notice();
        show_cursor(Cursor{});
        shown_.clear();
        wnoutrefresh(stdscr);
        doupdate();
        return;
    }
    // A terminal smaller than the screen shows what fits, and a notice in
    // its last row.
    bool small = l.term_rows < l.rows || l.term_cols < l.cols;
    rows_shown_ = std::min(l.rows, small ? l.term_rows - 1 : l.term_rows);
    cols_shown_ = std::min(l.cols, l.term_cols);
    size_t cells = size_t(l.rows) * size_t(l.cols);
    now_.resize(cells);
    screen_.machine().read(screen_.page_address(l.page), now_.data(), cells * 2);
    Cursor c;
    int row = screen_.cursor_row(l.page), col = screen_.cursor_col(l.page);
    if (!screen_.cursor_hidden() && row < rows_shown_ && col < cols_shown_) c = Cursor{row, col};
    bool same = shown_.size() == cells && std::memcmp(shown_.data(), now_.data(), cells * 2) == 0;
    if (!all && same && c == cursor_) return;
    for (int r = 0; r < rows_shown_; ++r)
        for (int k = 0; k < cols_shown_; ++k) {
            size_t i = size_t(r) * size_t(l.cols) + size_t(k);
            if (all || shown_.size() != cells || shown_[i] != now_[i]) put_cell(r, k, now_[i]);
        }
    if (small && all) draw_size_notice();
    shown_.swap(now_);
    show_cursor(c);
    wnoutrefresh(stdscr);
    doupdate();
}

void ScreenView::put_text(int row, int col, const char* text, unsigned attrs) {
    wattr_set(stdscr, attrs, colours_ ? pair(COLOR_WHITE, COLOR_BLACK) : 0, nullptr);
    int width = layout_.term_cols - col;
    if (width > 0 && row >= 0 && row < layout_.term_rows) mvwaddnstr(stdscr, row, col, text, width);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

void ScreenView::draw_graphics_notice() {
    char text[128];
    std::snprintf(text, sizeof text, "keldo-pc: video mode %02Xh is a graphics mode, which cannot be shown at a terminal",
                  layout_.mode);
    put_text(0, 0, text, A_NORMAL);
}

void ScreenView::draw_size_notice() {
    char text[160];
    std::snprintf(text, sizeof text,
                  "keldo-pc: this terminal (%dx%d) is smaller than the PC's screen (%dx%d); enlarge it to see all",
                  layout_.term_cols, layout_.term_rows, layout_.cols, layout_.rows);
    std::string line = text;
    if (int(line.size()) < layout_.term_cols) line.append(size_t(layout_.term_cols) - line.size(), ' ');
    put_text(layout_.term_rows - 1, 0, line.c_str(), A_REVERSE);
}

void ScreenView::put_cell(int row, int col, uint16_t cell) {
    const Style& s = style(uint8_t(cell >> 8));
    wchar_t glyph[2] = {wchar_t(s.blank ? ' ' : cp437_glyph(uint8_t(cell))), 0};
    if (wcwidth(glyph[0]) != 1) glyph[0] = '?';
    cchar_t cc;
    setcchar(&cc, glyph, s.attrs, s.pair, nullptr);
    // The last cell of the terminal cannot move the cursor on: ncurses
    // says so, and has drawn the cell all the same.
    mvwadd_wch(stdscr, row, col, &cc);
}

const ScreenView::Style& ScreenView::style(uint8_t attribute) {
    if (!style_known_[attribute]) {
        styles_[attribute] = layout_.mode == 7 || !colours_ ? mono_style(attribute) : colour_style(attribute);
        style_known_[attribute] = true;
    }
    return styles_[attribute];
}

// 16 foreground colours; 8 background colours and blinking, or with
// blinking off 16 background colours. A terminal of 8 colours shows a
// bright foreground in bold, and a bright background as a plain one.
ScreenView::Style ScreenView::colour_style(uint8_t a) {
    Style s;
    int fg = a & 0x0F, bg = a >> 4;
    if (layout_.blink) {
        if (bg & 8) s.attrs |= A_BLINK;
        bg &= 7;
    }
    short f = kColours[fg & 7], b = kColours[bg & 7];
    if (colours16_) {
        if (fg & 8) f = short(f + 8);
        if (bg & 8) b = short(b + 8);
    } else if (fg & 8) {
        s.attrs |= A_BOLD;
    }
    s.pair = pair(f, b);
    return s;
}

// The monochrome screen of mode 7 (and a terminal without colours):
// underlined in blue, reverse video on a grey background, bright in bold,
// nothing where foreground and background are both black.
ScreenView::Style ScreenView::mono_style(uint8_t a) {
    Style s;
    int fg = a & 7, bg = (a >> 4) & 7;
    if (a & 0x08) s.attrs |= A_BOLD;
    if (a & 0x80) {
        if (layout_.blink) s.attrs |= A_BLINK;
        else s.attrs |= A_BOLD;
    }
    if (fg == 0 && bg == 0) s.blank = true;
    else if (bg != 0 && fg == 0) s.attrs |= A_REVERSE;
    else if (fg == 1 && bg == 0) s.attrs |= A_UNDERLINE;
    s.pair = colours_ ? pair(COLOR_WHITE, COLOR_BLACK) : 0;
    return s;
}

// The colour pairs as they are first needed; should the terminal have too
// few, the first one stands in.
short ScreenView::pair(int fg, int bg) {
    int key = fg * 256 + bg;
    auto it = pairs_.find(key);
    if (it != pairs_.end()) return it->second;
    if (next_pair_ >= COLOR_PAIRS || next_pair_ == SHRT_MAX) return pairs_.empty() ? 0 : pairs_.begin()->second;
    init_pair(next_pair_, short(fg), short(bg));
    pairs_[key] = next_pair_;
    return next_pair_++;
}

void ScreenView::show_cursor(const Cursor& c) {
    bool visible = c.row >= 0;
    if (visible) wmove(stdscr, c.row, c.col);
    leaveok(stdscr, !visible);
    if (int(visible) != cursor_shown_) curs_set(visible ? 1 : 0);
    cursor_shown_ = visible;
    cursor_ = c;
}

// Below the last row that holds something, and below the cursor.
int ScreenView::row_below() const {
    if (!screen_.text_mode()) return 1;
    int last = std::min(screen_.cursor_row(layout_.page), rows_shown_ - 1);
    for (int r = 0; r < rows_shown_; ++r)
        for (int k = 0; k < cols_shown_; ++k) {
            size_t i = size_t(r) * size_t(layout_.cols) + size_t(k);
            if (i < shown_.size() && !blank_cell(shown_[i])) last = std::max(last, r);
        }
    return std::max(last, 0) + 1;
}
