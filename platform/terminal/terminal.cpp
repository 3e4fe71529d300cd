// The terminal keldo-pc runs at: its modes, the ncurses screen the PC's
// screen is drawn on, the keys read from it, a resize, and the way back to
// the terminal as it was, also on a fatal signal.
#include "terminal/terminal.h"
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>
#include "terminal/screen_view.h"

namespace {

Terminal* g_terminal = nullptr;   // for the signal handlers
volatile sig_atomic_t g_resized = 0;
// A resize also wakes a wait for a key, through a byte in this pipe
// (a flag alone could be set just before the wait begins).
int g_resize_pipe[2] = {-1, -1};
constexpr int kFatalSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};

void on_resize(int) {
    g_resized = 1;
    int saved = errno;
    if (g_resize_pipe[1] >= 0) (void)!::write(g_resize_pipe[1], "", 1);
    errno = saved;
}

// A capability's string with its padding, as tputs puts it out.
std::string* g_capture = nullptr;
int capture(int ch) {
    g_capture->push_back(char(ch));
    return ch;
}
std::string put_out(const char* s) {
    std::string out;
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return out;
    g_capture = &out;
    tputs(s, 1, capture);
    g_capture = nullptr;
    return out;
}
std::string capability(const char* name) { return put_out(tigetstr(name)); }

void write_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += size_t(n);
    }
}

int64_t monotonic_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

}  // namespace

Terminal::Terminal(const Screen& screen, bool keys, bool show) : pc_screen_(screen) {
    show = show && isatty(1);
    if (show) out_saved_ = tcgetattr(1, &saved_out_) == 0;
    if (keys && tcgetattr(0, &saved_in_) == 0) {
        in_saved_ = true;
        termios raw = saved_in_;
        cfmakeraw(&raw);   // Ctrl-C is a key for DOS; the programs send CR LF themselves
        tcsetattr(0, TCSANOW, &raw);
        keys_ = true;
    }
    if (show) open_screen();
    if (keys_ && !view_) {
        // Keys without the screen: the terminal's description for its keys,
        // and its keypad set to send what the description says.
        int err = 0;
        if (setupterm(nullptr, 0, &err) == OK) {
            key_map_.load();
            std::string on = capability("smkx");
            keypad_off_ = capability("rmkx");
            keypad_sent_ = !on.empty() && ::write(0, on.data(), on.size()) == ssize_t(on.size());
        }
    }
    if (!keys_ && !view_) return;
    g_terminal = this;
    for (int sig : kFatalSignals) signal(sig, on_fatal_signal);
    if (view_ && pipe2(g_resize_pipe, O_NONBLOCK | O_CLOEXEC) == 0) {
        struct sigaction sa {};
        sa.sa_handler = on_resize;
        sa.sa_flags = SA_RESTART;   // host file calls go on; a wait for a key is woken
        sigemptyset(&sa.sa_mask);
        sigaction(SIGWINCH, &sa, nullptr);
    }
}

Terminal::~Terminal() { finish(); }

bool Terminal::open_screen() {
    const char* name = std::getenv("TERM");
    int err = 0;
    bool known = name && *name && setupterm(nullptr, 1, &err) == OK;
    bool addressable = known && !put_out(tigetstr("cup")).empty();
    if (known) del_curterm(cur_term);
    if (!addressable) {
        Machine::diag("keldo-pc: the terminal (TERM=%s) cannot show the PC's screen; "
                      "the console's characters are written as they come\n", name ? name : "");
        return false;
    }
    // Code page 437 goes out in UTF-8, as the console's characters did.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8") || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "");
    curses_fd_ = dup(1);
    curses_out_ = curses_fd_ >= 0 ? fdopen(curses_fd_, "w") : nullptr;
    curses_ = curses_out_ ? newterm(nullptr, curses_out_, stdin) : nullptr;
    if (!curses_) {
        if (curses_out_) std::fclose(curses_out_);
        Machine::diag("keldo-pc: the terminal (TERM=%s) cannot be set up; "
                      "the console's characters are written as they come\n", name);
        return false;
    }
    set_term(curses_);
    noecho();
    nonl();
    if (keys_) raw();
    else cbreak();
    intrflush(stdscr, FALSE);
    typeahead(-1);   // what is typed never holds a frame back
    idlok(stdscr, TRUE);
    scrollok(stdscr, FALSE);
    if (has_colors()) start_color();
    if (keys_) {
        keypad(stdscr, TRUE);   // the keys as the description gives them
        key_map_.load();
    }
    // ncurses starts on the terminal's alternate screen where there is one,
    // which ends with the program; the PC's screen is drawn on the normal
    // screen instead, so that it stays there at the end.
    std::string alternate_off = capability("rmcup");
    wnoutrefresh(stdscr);
    doupdate();
    if (!capability("smcup").empty()) write_all(curses_fd_, alternate_off);
    clearok(curscr, TRUE);
    restore_ = capability("sgr0") + capability("cnorm") + (keys_ ? capability("rmkx") : "");
    view_ = std::make_unique<ScreenView>(pc_screen_);
    hold_stderr();
    frame(true);
    return true;
}

// While the screen is shown, stderr at the same terminal would write over
// it: what is written there waits in a file, and follows the last screen.
void Terminal::hold_stderr() {
    if (!isatty(2)) return;
    FILE* f = std::tmpfile();
    if (!f) return;
    held_err_ = dup(fileno(f));
    std::fclose(f);
    saved_err_ = dup(2);
    if (held_err_ < 0 || saved_err_ < 0 || dup2(held_err_, 2) < 0) {
        if (held_err_ >= 0) close(held_err_);
        if (saved_err_ >= 0) close(saved_err_);
        held_err_ = saved_err_ = -1;
    }
}

// stderr as it was, with what waited written to it; async-signal-safe.
void Terminal::write_held_stderr() {
    if (held_err_ < 0) return;
    dup2(saved_err_, 2);
    lseek(held_err_, 0, SEEK_SET);
    char buf[512];
    ssize_t n;
    while ((n = ::read(held_err_, buf, sizeof buf)) > 0)
        if (::write(2, buf, size_t(n)) != n) break;
}

void Terminal::give_back_stderr() {
    if (held_err_ < 0) return;
    write_held_stderr();
    close(held_err_);
    close(saved_err_);
    held_err_ = saved_err_ = -1;
}

void Terminal::frame(bool all) {
    view_->draw(all);
    last_frame_ms_ = monotonic_ms();
}

void Terminal::check_resize() {
    if (!g_resized || !view_) return;
    g_resized = 0;
    winsize ws{};
    if (ioctl(curses_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) resizeterm(ws.ws_row, ws.ws_col);
    clearok(curscr, TRUE);   // what the terminal made of its old contents is not known
    frame(true);
}

void Terminal::tick() {
    if (!view_) return;
    check_resize();
    if (monotonic_ms() - last_frame_ms_ >= FRAME_MS) frame(false);
}

// One byte typed: wait_ms as poll takes it. Before a wait that has no end
// the screen is drawn as the program leaves it.
int Terminal::read_byte(int wait_ms) {
    if (!unread_.empty()) {
        uint8_t b = uint8_t(unread_[0]);
        unread_.erase(0, 1);
        return b;
    }
    for (;;) {
        if (wait_ms < 0 && view_) {
            check_resize();
            frame(false);
        }
        pollfd p[2] = {{0, POLLIN, 0}, {g_resize_pipe[0], POLLIN, 0}};
        int r = poll(p, g_resize_pipe[0] >= 0 ? 2 : 1, wait_ms);
        if (r < 0 && errno != EINTR) return -1;
        if (r < 0 || p[1].revents) {
            char drain[16];
            while (g_resize_pipe[0] >= 0 && ::read(g_resize_pipe[0], drain, sizeof drain) > 0) {}
            check_resize();
            continue;
        }
        if (r == 0) return -1;
        unsigned char b;
        return ::read(0, &b, 1) == 1 ? b : -1;
    }
}

// A key's sequence is taken whole as the key; bytes that turn out to be
// none are each what they are.
TerminalLink::Typed Terminal::read(int wait_ms) {
    Typed t;
    int b = read_byte(wait_ms);
    if (b < 0) return t;
    std::string seq(1, char(b));
    KeyMap::Match m = key_map_.match(seq);
    size_t whole = m.key ? 1 : 0;
    uint16_t key = m.value;
    while (m.longer) {
        int next = read_byte(SEQUENCE_MS);
        if (next < 0) break;
        seq += char(next);
        m = key_map_.match(seq);
        if (m.key) {
            whole = seq.size();
            key = m.value;
        }
    }
    if (whole) {
        unread_.insert(0, seq.substr(whole));
        t.kind = Typed::KEY;
        t.value = key;
        return t;
    }
    unread_.insert(0, seq.substr(1));
    t.kind = Typed::BYTE;
    t.value = uint8_t(seq[0]);
    return t;
}

void Terminal::finish() {
    if (finished_) return;
    finished_ = true;
    if (view_) {
        check_resize();
        frame(false);
        // The cursor goes to the row below the screen's last, and that
        // row is cleared (of a notice).
        int row = std::min(view_->row_below(), LINES);
        std::string below = put_out(tiparm(tigetstr("cup"), row - 1, 0)) + "\r\n" + capability("el");
        // ncurses's own way out goes nowhere: on some terminals it clears
        // the screen, which is to stay.
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, curses_fd_);
            close(null);
        }
        endwin();
        delscreen(curses_);
        curses_ = nullptr;
        std::fclose(curses_out_);
        curses_out_ = nullptr;
        view_.reset();
        write_all(1, restore_ + below);
    } else if (keypad_sent_) {
        write_all(0, keypad_off_);
    }
    if (out_saved_) tcsetattr(1, TCSADRAIN, &saved_out_);
    if (in_saved_) tcsetattr(0, TCSANOW, &saved_in_);
    give_back_stderr();
    if (g_terminal == this) {
        for (int sig : kFatalSignals) signal(sig, SIG_DFL);
        signal(SIGWINCH, SIG_DFL);
        for (int& fd : g_resize_pipe) {
            if (fd >= 0) close(fd);
            fd = -1;
        }
        g_terminal = nullptr;
    }
}

void Terminal::on_fatal_signal(int sig) {
    if (g_terminal) g_terminal->restore_now();
    signal(sig, SIG_DFL);
    raise(sig);
}

void Terminal::restore_now() {
    if (view_) {
        (void)!::write(1, restore_.data(), restore_.size());
        (void)!::write(1, "\r\n", 2);
    } else if (keypad_sent_) {
        (void)!::write(0, keypad_off_.data(), keypad_off_.size());
    }
    if (out_saved_) tcsetattr(1, TCSANOW, &saved_out_);
    if (in_saved_) tcsetattr(0, TCSANOW, &saved_in_);
    write_held_stderr();
}
