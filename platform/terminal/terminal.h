// keldo-pc at a terminal: the PC's screen drawn there through ncurses at a
// frame tick, and the keys typed there read by the terminal's terminfo
// description. Above the BIOS (it draws the BIOS's screen and feeds its
// keyboard); only main.cpp sets it up.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <termios.h>
#include "bios/console.h"
#include "terminal/key_map.h"

class ScreenView;
struct screen;

class Terminal : public TerminalLink {
public:
    // keys: what is typed at standard input, a terminal, becomes keys;
    // show: standard output, a terminal, shows the PC's screen. What the
    // terminal's description does not allow is left out, and said on stderr.
    Terminal(const Screen& screen, bool keys, bool show);
    ~Terminal() override;
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool reads_keys() const override { return keys_; }
    bool shows_screen() const override { return view_ != nullptr; }
    Typed read(int wait_ms) override;
    void tick() override;
    // The last frame; then the terminal's modes as they were, the cursor
    // below the screen, and what went to stderr meanwhile written out.
    void finish();

    // How often the screen is drawn while programs run.
    static constexpr int FRAME_MS = 20;
    // How long the bytes of a key's sequence may take to come.
    static constexpr int SEQUENCE_MS = 30;

private:
    bool open_screen();
    void hold_stderr();
    void give_back_stderr();
    void write_held_stderr();
    int read_byte(int wait_ms);
    void frame(bool all);
    void check_resize();
    static void on_fatal_signal(int sig);
    void restore_now();                    // on a fatal signal: async-signal-safe only

    const Screen& pc_screen_;
    bool keys_ = false;
    KeyMap key_map_;
    std::string unread_;                   // bytes typed that are read again
    termios saved_in_{}, saved_out_{};
    bool in_saved_ = false, out_saved_ = false;
    screen* curses_ = nullptr;
    FILE* curses_out_ = nullptr;
    int curses_fd_ = -1;
    std::unique_ptr<ScreenView> view_;
    bool keypad_sent_ = false;             // keys without the screen: ours to take back
    std::string restore_;                  // what puts the terminal's attributes and cursor back
    std::string keypad_off_;
    int held_err_ = -1, saved_err_ = -1;   // stderr while the screen is shown, and the real one
    int64_t last_frame_ms_ = 0;
    bool finished_ = false;
};
