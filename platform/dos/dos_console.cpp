// Console services: character and line input and output through the
// standard handles, and Ctrl-C with the program's INT 23h handler.
#include <algorithm>
#include <utility>
#include "dos/dos.h"

namespace {

// Stale records (a handler that never returned) are dropped beyond this.
constexpr size_t MAX_CTRL_C_RETURNS = 16;

bool is_console(const FileObject& f, uint16_t direction_bit) {
    uint16_t info = f.device_info();
    return (info & devinfo::DEVICE) && (info & direction_bit);
}

// Display width of a character typed into a line at column col: control
// characters show as ^X, a tab reaches the next multiple of 8.
unsigned echo_width(uint8_t ch, unsigned col) {
    if (ch == 9) return 8 - col % 8;
    return ch < 0x20 ? 2 : 1;
}

}  // namespace

// ---- output --------------------------------------------------------------

void Dos::console_put(uint8_t ch) {
    switch (ch) {
    case 9:
        do {
            con.out(' ');
            ++column;
        } while (column % 8);
        return;
    case '\r': column = 0; break;
    case 8: if (column) --column; break;
    case '\n': case 7: break;
    default: if (ch >= 0x20) ++column;
    }
    con.out(ch);
}

bool Dos::console_out(Cpu& c, uint8_t ch) {
    if (check_ctrl_c(c)) return false;
    console_put(ch);
    return true;
}

bool Dos::stdout_char(Cpu& c, uint8_t ch, bool check, bool cooked) {
    if (check && check_ctrl_c(c)) return false;
    int e = handle_entry(1);
    if (e < 0) return true;   // standard output closed: the character goes nowhere
    SftEntry& s = sft[e];
    std::shared_ptr<FileObject> f = s.file;
    if (is_console(*f, devinfo::STDOUT)) {
        if (cooked) {
            console_put(ch);
        } else {
            column = ch == '\r' ? 0 : ch >= 0x20 ? column + 1 : column;
            con.out(ch);
        }
        return true;
    }
    IoResult r = f->write(*this, c, s.pos, &ch, 1);
    if (r.interrupted) return false;
    if (!(f->device_info() & devinfo::DEVICE)) s.pos += r.count;
    sft_sync(uint16_t(e));
    return true;
}

// ---- input ---------------------------------------------------------------

bool Dos::stdin_is_console() const {
    int e = handle_entry(0);
    return e >= 0 && is_console(*sft[e].file, devinfo::STDIN);
}

uint8_t Dos::next_key(bool& scan) {
    scan = extended_scan >= 0;
    if (scan) {
        uint8_t code = uint8_t(extended_scan);
        extended_scan = -1;
        return code;
    }
    uint16_t key = con.wait_key();
    if (m.stopped()) return 0;
    if ((key & 0xFF) == 0) extended_scan = key >> 8;   // the next call gives the scan code
    return uint8_t(key);
}

int Dos::stdin_char(Cpu& c, bool check) {
    if (check && check_ctrl_c(c)) return -1;
    int e = handle_entry(0);
    if (e < 0) return 0x1A;   // standard input closed: end of input
    SftEntry& s = sft[e];
    std::shared_ptr<FileObject> f = s.file;
    if (is_console(*f, devinfo::STDIN)) {
        bool scan;
        uint8_t ch = next_key(scan);
        if (m.stopped()) return -1;
        if (check && ch == 3 && !scan) {
            ctrl_c(c);
            return -1;
        }
        return ch;
    }
    uint8_t ch = 0;
    IoResult r = f->read(*this, c, s.pos, &ch, 1);
    if (r.interrupted) return -1;
    if (!r.ok || r.count == 0) return 0x1A;   // end of a redirected input: Ctrl-Z
    if (!(f->device_info() & devinfo::DEVICE)) s.pos += r.count;
    sft_sync(uint16_t(e));
    return ch;
}

namespace {

// The keys of DOS line editing, by scan code.
namespace edit {
constexpr uint8_t F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, UP = 0x48, LEFT = 0x4B,
                  RIGHT = 0x4D, DOWN = 0x50, INS = 0x52, DEL = 0x53;
}

// One line of DOS line input: the line typed so far against the template,
// with a position in the template that every character typed or copied
// moves on by one (in insert mode a character typed does not).
class LineEditor {
public:
    LineEditor(Dos& dos, Cpu& c, unsigned max, bool echo_stdout, std::string templ)
        : dos_(dos), c_(c), max_(max), echo_stdout_(echo_stdout), template_(std::move(templ)),
          start_(dos.column), col_(dos.column), recalled_(dos.line_input.history.size()) {}
    bool run(std::string& text);   // false: a Ctrl-C took over or the run ended

private:
    int key(bool& extended);       // the next key; -1: the run ended
    bool edit(uint8_t scan);       // an extended key; false: a Ctrl-C took over
    void echo(uint8_t ch);
    void echo_text(const char* s);
    bool add(uint8_t ch, bool from_template);   // false: the line is full
    void take_back();
    void copy_template(size_t end);
    int template_find(bool& ctrl_c);   // F2 and F4: the character typed next, in what the template has left
    void start_over(const char* mark);
    void recall(size_t entry);

    Dos& dos_;
    Cpu& c_;
    unsigned max_;
    bool echo_stdout_;
    std::string template_, text_;
    size_t pos_ = 0;                   // in the template
    bool insert_ = false;
    std::vector<unsigned> starts_;     // the column where each character's echo began
    std::vector<uint8_t> advanced_;    // how far each character moved the template position
    unsigned start_, col_;
    size_t recalled_;                  // the history entry shown (size: none)
};

void LineEditor::echo(uint8_t ch) {
    if (echo_stdout_) dos_.stdout_char(c_, ch, false);
    else dos_.console_put(ch);
}

void LineEditor::echo_text(const char* s) {
    while (*s) echo(uint8_t(*s++));
}

int LineEditor::key(bool& extended) {
    bool scan;
    uint8_t ch = dos_.next_key(scan);
    if (dos_.m.stopped()) return -1;
    extended = dos_.extended_scan >= 0;
    if (extended) ch = dos_.next_key(scan);
    return ch;
}

bool LineEditor::run(std::string& text) {
    dos_.extended_scan = -1;
    for (;;) {
        bool extended;
        int ch = key(extended);
        if (ch < 0) return false;
        if (extended) {
            if (!edit(uint8_t(ch))) return false;
            continue;
        }
        switch (ch) {
        case 3:
            dos_.ctrl_c(c_);
            return false;
        case '\r':
            echo('\r');
            echo('\n');
            text = text_;
            if (dos_.line_input.history_on && !text_.empty()) {
                auto& h = dos_.line_input.history;
                if (h.empty() || h.back() != text_) h.push_back(text_);
                if (h.size() > LineInput::HISTORY_LINES) h.erase(h.begin());
            }
            return true;
        case 8: case 0x7F: take_back(); break;
        case 27: start_over("\\"); break;   // the line cancelled, the template kept
        default: add(uint8_t(ch), false);
        }
    }
}

bool LineEditor::edit(uint8_t scan) {
    bool ctrl_c = false;
    int found;
    switch (scan) {
    case edit::F1: case edit::RIGHT: copy_template(pos_ + 1); break;
    case edit::F2:
        found = template_find(ctrl_c);
        if (found >= 0) copy_template(size_t(found));
        break;
    case edit::F3: copy_template(template_.size()); break;
    case edit::F4:
        found = template_find(ctrl_c);
        if (found >= 0) pos_ = size_t(found);
        break;
    case edit::F5:
        template_ = text_;
        start_over("@");
        break;
    case edit::F6: add(0x1A, false); break;
    case edit::INS: insert_ = !insert_; break;
    case edit::DEL: if (pos_ < template_.size()) ++pos_; break;
    case edit::LEFT: take_back(); break;
    case edit::UP:
        if (dos_.line_input.history_on && recalled_ > 0) recall(recalled_ - 1);
        break;
    case edit::DOWN:
        if (dos_.line_input.history_on && recalled_ < dos_.line_input.history.size()) recall(recalled_ + 1);
        break;
    default: break;   // other keys do not edit the line
    }
    if (ctrl_c) dos_.ctrl_c(c_);
    return !ctrl_c && !dos_.m.stopped();
}

bool LineEditor::add(uint8_t ch, bool from_template) {
    if (text_.size() + 1 >= max_) {
        echo(7);   // the buffer is full: ring the bell
        return false;
    }
    text_ += char(ch);
    starts_.push_back(col_);
    uint8_t advance = insert_ && !from_template ? 0 : 1;
    advanced_.push_back(advance);
    pos_ += advance;
    unsigned width = echo_width(ch, col_);
    if (ch == 9) {
        for (unsigned i = 0; i < width; ++i) echo(' ');
    } else if (ch < 0x20) {
        echo('^');
        echo(uint8_t(ch + 0x40));
    } else {
        echo(ch);
    }
    col_ += width;
    return true;
}

void LineEditor::take_back() {
    if (text_.empty()) return;
    text_.pop_back();
    unsigned back = col_ - starts_.back();
    starts_.pop_back();
    pos_ -= std::min<size_t>(pos_, advanced_.back());
    advanced_.pop_back();
    for (unsigned i = 0; i < back; ++i) echo_text("\b \b");
    col_ -= back;
}

// The template's characters from the position up to end, as far as the
// line has room.
void LineEditor::copy_template(size_t end) {
    end = std::min(end, template_.size());
    while (pos_ < end && add(uint8_t(template_[pos_]), true)) {}
}

int LineEditor::template_find(bool& ctrl_c) {
    bool extended;
    int ch = key(extended);
    if (ch < 0 || extended) return -1;
    if (ch == 3) {
        ctrl_c = true;
        return -1;
    }
    if (pos_ >= template_.size()) return -1;
    size_t at = template_.find(char(ch), pos_ + 1);
    return at == std::string::npos ? -1 : int(at);
}

// Escape and F5: the mark, and the line starts over below at the same
// column, from the start of the template.
void LineEditor::start_over(const char* mark) {
    echo_text(mark);
    echo_text("\r\n");
    for (unsigned i = 0; i < start_; ++i) echo(' ');
    text_.clear();
    starts_.clear();
    advanced_.clear();
    col_ = start_;
    pos_ = 0;
    insert_ = false;
}

// Up and Down at a terminal: an earlier line in place of the line typed.
void LineEditor::recall(size_t entry) {
    recalled_ = entry;
    while (!text_.empty()) take_back();
    const auto& h = dos_.line_input.history;
    std::string line = entry < h.size() ? h[entry] : std::string();
    bool was_insert = insert_;
    insert_ = false;
    for (char ch : line)
        if (!add(uint8_t(ch), false)) break;
    insert_ = was_insert;
}

}  // namespace

bool Dos::read_line(Cpu& c, std::string& text, unsigned max, bool echo_stdout) {
    std::string templ = echo_stdout ? text : line_input.con_template;
    text.clear();
    LineEditor editor(*this, c, max, echo_stdout, templ);
    if (!editor.run(text)) return false;
    if (!echo_stdout) line_input.con_template = text;
    return true;
}

// ---- Ctrl-C --------------------------------------------------------------

// "^C", then the program's INT 23h handler, entered as DOS enters it: with
// the registers of the INT 21h call and its frame still on the stack. Where
// the handler comes back tells its answer: IRET (or RETF 2) leaves the stack
// as it was, and DOS runs the call again; RETF leaves the flags word on the
// stack, which DOS drops, and then a carry flag set by the handler ends the
// program.
void Dos::ctrl_c(Cpu& c) {
    for (char ch : std::string("^C\r\n")) console_put(uint8_t(ch));
    c = entry;
    ctrl_c_returns.push_back({c.ss, c.sp, current_psp});
    if (ctrl_c_returns.size() > MAX_CTRL_C_RETURNS) ctrl_c_returns.erase(ctrl_c_returns.begin());
    RealAddr back = Machine::trap_address(TRAP_CTRLC_RETURN);
    c.cs = back.seg;
    c.ip = back.off;
    m.enter_interrupt(c, 0x23);
    c.transferred = true;
}

bool Dos::check_ctrl_c(Cpu& c) {
    if (!con.take_pending_ctrl_c()) return false;
    ctrl_c(c);
    return true;
}

namespace {

void ctrl_c_returned(Dos& dos, Cpu& c) {
    auto& list = dos.ctrl_c_returns;
    auto it = std::find_if(list.rbegin(), list.rend(), [&](const Dos::CtrlCReturn& r) {
        return r.ss == c.ss && (c.sp == r.sp || c.sp == uint16_t(r.sp - 2));
    });
    if (it == list.rend()) {
        dos.m.fault("INT 23h handler returned with an unbalanced stack");
        return;
    }
    bool flags_left = c.sp != it->sp;
    list.erase(std::next(it).base(), list.end());   // this one and any left behind after it
    // After RETF the flags word the INT pushed is discarded; the carry flag
    // the handler returned with is its answer.
    if (flags_left) {
        dos.m.pop16(c);
        if (c.flags & FL_CF) {
            dos.terminate(c, 0, 1);   // the INT 21h frame goes with the program
            return;
        }
    }
    dos.m.reissue(c, 0x21);   // run the interrupted call again
}

// 01h and 08h: a key with and without echo, Ctrl-C checked; 07h: no check.
void read_char(Dos& dos, Cpu& c, bool echo, bool check) {
    bool extended_before = dos.extended_scan >= 0;
    int ch = dos.stdin_char(c, check);
    if (ch < 0) return;
    bool extended = extended_before || dos.extended_scan >= 0;   // a cursor or function key
    if (echo && !extended) dos.stdout_char(c, uint8_t(ch), false);
    c.set_al(uint8_t(ch));
}

// 06h: DL = FFh reads without waiting (ZF set when nothing is there);
// any other DL is written. No Ctrl-C check either way.
void direct_console(Dos& dos, Cpu& c) {
    if (c.dl() != 0xFF) {
        dos.stdout_char(c, c.dl(), false, false);
        c.set_al(c.dl());
        return;
    }
    if (dos.stdin_is_console() && dos.extended_scan < 0 && !dos.con.key_pending()) {
        c.set_zero(true);
        c.set_al(0);
        return;
    }
    int ch = dos.stdin_char(c, false);
    if (ch < 0) return;
    c.set_zero(false);
    c.set_al(uint8_t(ch));
}

// 0Ah: a line into DS:DX (maximum, count, text, CR).
void buffered_input(Dos& dos, Cpu& c) {
    RealAddr buf{c.ds, c.dx()};
    unsigned max = dos.m.rd8(buf);
    if (max == 0) return;   // no room even for the Enter: nothing is read
    std::string text;
    if (dos.stdin_is_console()) {
        // The template: the line the buffer holds, its count on entry and
        // a CR after it.
        unsigned count = dos.m.rd8(buf + 1);
        if (count < max && dos.m.rd8(buf + 2 + count) == '\r')
            for (unsigned i = 0; i < count; ++i) text += char(dos.m.rd8(buf + 2 + i));
        if (!dos.read_line(c, text, max, true)) return;
    } else {
        if (dos.check_ctrl_c(c)) return;
        // A redirected input: bytes up to the CR, no editing. A line can be
        // as long as the file, so the terminal is looked at as it goes (a
        // Ctrl-] there still leaves keldo-pc).
        for (unsigned long read = 1;; ++read) {
            if (read % 4096 == 0) {
                dos.con.poll_terminal();
                if (dos.m.stopped()) return;
            }
            int ch = dos.stdin_char(c, false);
            if (ch < 0) return;
            if (ch == '\r' || ch == 0x1A) break;
            if (ch == '\n') continue;
            if (text.size() + 1 < max) {
                text += char(ch);
                dos.stdout_char(c, uint8_t(ch), false);
            }
        }
        dos.stdout_char(c, '\r', false);
        dos.stdout_char(c, '\n', false);
    }
    dos.m.wr8(RealAddr{c.ds, uint16_t(c.dx() + 1)}, uint8_t(text.size()));
    for (size_t i = 0; i < text.size(); ++i)
        dos.m.wr8(RealAddr{c.ds, uint16_t(c.dx() + 2 + i)}, uint8_t(text[i]));
    dos.m.wr8(RealAddr{c.ds, uint16_t(c.dx() + 2 + text.size())}, '\r');
}

// 0Bh: AL = FFh when standard input has a character; Ctrl-C checked.
void input_status(Dos& dos, Cpu& c) {
    bool ready;
    if (dos.stdin_is_console()) {
        ready = dos.extended_scan >= 0 || dos.con.key_pending();
        if (ready && dos.check_ctrl_c(c)) return;
        ready = dos.extended_scan >= 0 || dos.con.key_pending();
    } else {
        if (dos.check_ctrl_c(c)) return;
        int e = dos.handle_entry(0);
        ready = e >= 0 && (dos.sft[e].file->device_info() & devinfo::DEVICE
                               ? false
                               : dos.sft[e].pos < dos.sft[e].file->size());
    }
    c.set_al(ready ? 0xFF : 0x00);
}

// 0Ch: flush the keyboard, then the input function in AL.
void flush_and_read(Dos& dos, Cpu& c) {
    if (dos.stdin_is_console()) {
        dos.con.flush_keys();
        dos.extended_scan = -1;
    }
    switch (c.al()) {
    case 0x01: read_char(dos, c, true, true); break;
    case 0x06: direct_console(dos, c); break;
    case 0x07: read_char(dos, c, false, false); break;
    case 0x08: read_char(dos, c, false, true); break;
    case 0x0A: buffered_input(dos, c); break;
    default: c.set_al(0); break;
    }
}

void print_dollar_string(Dos& dos, Cpu& c) {
    for (uint16_t i = 0; i < 0xFFFF; ++i) {
        uint8_t ch = dos.m.rd8(RealAddr{c.ds, uint16_t(c.dx() + i)});
        if (ch == '$') break;
        if (!dos.stdout_char(c, ch, true)) return;
    }
    c.set_al('$');
}

}  // namespace

void register_console_services(Dos& dos) {
    dos.on(0x01, [&dos](Cpu& c) { read_char(dos, c, true, true); });
    dos.on(0x02, [&dos](Cpu& c) {
        if (dos.stdout_char(c, c.dl(), true)) c.set_al(c.dl());
    });
    dos.on(0x06, [&dos](Cpu& c) { direct_console(dos, c); });
    dos.on(0x07, [&dos](Cpu& c) { read_char(dos, c, false, false); });
    dos.on(0x08, [&dos](Cpu& c) { read_char(dos, c, false, true); });
    dos.on(0x09, [&dos](Cpu& c) { print_dollar_string(dos, c); });
    dos.on(0x0A, [&dos](Cpu& c) { buffered_input(dos, c); });
    dos.on(0x0B, [&dos](Cpu& c) { input_status(dos, c); });
    dos.on(0x0C, [&dos](Cpu& c) { flush_and_read(dos, c); });
    dos.m.set_service(TRAP_CTRLC_RETURN, [&dos](Cpu& c) { ctrl_c_returned(dos, c); });
    // INT 23h's default handler ends the program.
    dos.m.set_service(0x23, [&dos](Cpu& c) { dos.terminate(c, 0, 1); });
    dos.m.set_service(0x20, [&dos](Cpu& c) { dos.terminate(c, 0, 0); });
}
