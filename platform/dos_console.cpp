// Console services: character and line input and output, and Ctrl-C.
#include "dos.h"

// "^C", then the program's INT 23h handler, entered as DOS enters it: with
// the registers of the INT 21h call and its frame still on the stack, so
// that a handler returning with IRET makes DOS run the call again.
void Dos::ctrl_c(Cpu& c) {
    for (char ch : std::string("^C\r\n")) con.out(uint8_t(ch));
    c = entry;
    // A marker word equal to its own address plus 2 sits between the frame
    // and the handler's frame; where the handler returns tells the two
    // ways of returning apart by it.
    m.push16(c, uint16_t(c.sp));
    m.wr16(RealAddr{c.ss, c.sp}, uint16_t(c.sp + 2));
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

bool Dos::console_out(Cpu& c, uint8_t ch) {
    if (check_ctrl_c(c)) return false;
    con.out(ch);
    return true;
}

bool Dos::read_line(Cpu& c, std::string& text, unsigned max) {
    text.clear();
    for (;;) {
        uint16_t key = con.wait_key();
        if (con.out_of_keys() || m.exit_status()) return false;
        uint8_t ch = uint8_t(key);
        if (ch == 0) continue;   // extended keys do not edit the line
        if (ch == 3) {
            ctrl_c(c);
            return false;
        }
        if (ch == '\r') {
            con.out('\r');
            con.out('\n');
            return true;
        }
        if (ch == 8 || ch == 0x7F) {
            if (!text.empty()) {
                uint8_t last = uint8_t(text.back());
                text.pop_back();
                int width = (last < 0x20 && last != 9) ? 2 : 1;
                for (int i = 0; i < width; ++i) con.out(std::string("\b \b"));
            }
            continue;
        }
        if (ch == 27) {   // Escape: start the line over
            con.out(std::string("\\\r\n"));
            text.clear();
            continue;
        }
        if (max == 0 || text.size() + 1 >= max) {
            con.out(7);   // the buffer is full: ring the bell
            continue;
        }
        text += char(ch);
        if (ch < 0x20 && ch != 9) {
            con.out('^');
            con.out(uint8_t(ch + 0x40));
        } else {
            con.out(ch);
        }
    }
}

namespace {

// 01h: read a key with echo; 08h: without echo; both check Ctrl-C.
void read_key(Dos& dos, Cpu& c, bool echo) {
    uint16_t key = dos.con.wait_key();
    if (dos.con.out_of_keys()) return;
    if (uint8_t(key) == 3) {
        dos.ctrl_c(c);
        return;
    }
    if (echo) dos.con.out(uint8_t(key));
    c.set_al(uint8_t(key));
}

void buffered_input(Dos& dos, Cpu& c) {
    RealAddr buf{c.ds, c.dx()};
    unsigned max = dos.m.rd8(buf);
    std::string text;
    if (!dos.read_line(c, text, max)) return;
    dos.m.wr8(buf.linear() + 1, uint8_t(text.size()));
    for (size_t i = 0; i < text.size(); ++i) dos.m.wr8(RealAddr{c.ds, uint16_t(c.dx() + 2 + i)}, uint8_t(text[i]));
    dos.m.wr8(RealAddr{c.ds, uint16_t(c.dx() + 2 + text.size())}, '\r');
}

void console_input(Dos& dos, Cpu& c, uint8_t function) {
    switch (function) {
    case 0x01: read_key(dos, c, true); break;
    case 0x08: read_key(dos, c, false); break;
    case 0x07: {
        uint16_t key = dos.con.wait_key();
        c.set_al(uint8_t(key));
        break;
    }
    case 0x06:
        if (c.dl() == 0xFF) {
            if (!dos.con.key_pending()) {
                c.set_zero(true);
                c.set_al(0);
            } else {
                c.set_zero(false);
                c.set_al(uint8_t(dos.con.wait_key()));
            }
        } else {
            dos.con.out(c.dl());
            c.set_al(c.dl());
        }
        break;
    case 0x0A: buffered_input(dos, c); break;
    }
}

}  // namespace

void register_console_services(Dos& dos) {
    dos.on(0x01, [&dos](Cpu& c) { console_input(dos, c, 0x01); });
    dos.on(0x02, [&dos](Cpu& c) {
        if (!dos.console_out(c, c.dl())) return;
        c.set_al(c.dl());
    });
    dos.on(0x06, [&dos](Cpu& c) { console_input(dos, c, 0x06); });
    dos.on(0x07, [&dos](Cpu& c) { console_input(dos, c, 0x07); });
    dos.on(0x08, [&dos](Cpu& c) { console_input(dos, c, 0x08); });
    dos.on(0x09, [&dos](Cpu& c) {
        for (uint16_t i = 0; i < 0xFFFF; ++i) {
            uint8_t ch = dos.m.rd8(RealAddr{c.ds, uint16_t(c.dx() + i)});
            if (ch == '$') break;
            if (!dos.console_out(c, ch)) return;
        }
        c.set_al('$');
    });
    dos.on(0x0A, [&dos](Cpu& c) { console_input(dos, c, 0x0A); });
    dos.on(0x0B, [&dos](Cpu& c) {
        bool pending = dos.con.key_pending();
        if (pending && dos.check_ctrl_c(c)) return;
        c.set_al(dos.con.key_pending() ? 0xFF : 0x00);
    });
    dos.on(0x0C, [&dos](Cpu& c) {
        dos.con.flush_keys();
        uint8_t f = c.al();
        if (f == 0x01 || f == 0x06 || f == 0x07 || f == 0x08 || f == 0x0A) console_input(dos, c, f);
        else c.set_al(0);
    });
    // Where a program's INT 23h handler returns (see Dos::ctrl_c).
    dos.m.set_service(TRAP_CTRLC_RETURN, [&dos](Cpu& c) {
        Machine& m = dos.m;
        bool abort = false;
        if (m.rd16(RealAddr{c.ss, c.sp}) == uint16_t(c.sp + 2)) {          // IRET
            m.pop16(c);
        } else if (m.rd16(RealAddr{c.ss, uint16_t(c.sp + 2)}) == uint16_t(c.sp + 4)) {   // RETF
            uint16_t flags = m.pop16(c);
            m.pop16(c);
            abort = flags & FL_CF;
        } else {
            m.fault("INT 23h handler returned with an unbalanced stack");
            return;
        }
        if (abort) {
            // The INT 21h frame is dropped with the program.
            dos.terminate(c, 0, 1);
        } else {
            m.reissue(c, 0x21);   // run the interrupted call again
        }
    });
    // INT 23h's default handler ends the program; INT 22h's is reached only
    // by the first program, which has no parent to return to.
    dos.m.set_service(0x23, [&dos](Cpu& c) { dos.terminate(c, 0, 1); });
    dos.m.set_service(0x20, [&dos](Cpu& c) { dos.terminate(c, 0, 0); });
}
