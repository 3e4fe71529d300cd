// Showing the prompt: the PROMPT definition with its $ codes replaced.
#include "environment.h"
#include "dos.h"
#include "farmem.h"
#include "../core/dos_calls.h"
#include "../core/shell.h"
#include "../datetime/datetime.h"
#include "../output/output.h"

char prompt_text[134] = "$n$g";

namespace {

// The rendered prompt; whatever would run past its end is cut off.
struct prompt_output {
    char text[260];
    uint16_t used;

    void put(char c) {
        if (used < sizeof text - 1) text[used++] = c;
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
};

void put_drive_and_directory(prompt_output& o) {
    uint8_t drive = dos_current_drive();
    o.put(char('A' + drive));
    o.put(':');
    o.put('\\');
    char directory[261];   // a long path name and its NUL, and a spare NUL
    directory[sizeof directory - 1] = 0;
    // 7147h gives the directory without its leading backslash.
    if (dos_current_directory(uint8_t(drive + 1), directory).ok) o.put(directory);
}

// The definition from the environment, cut to what prompt_text holds.
void refresh_definition() {
    env_lookup v = find_env_var("PROMPT=");
    if (!v.found) return;
    uint16_t from = uint16_t(v.position + v.name_length);
    uint16_t n = 0;
    while (n < sizeof prompt_text - 1 && from < env_size) {
        char c = char(peek8(env_segment, from++));
        if (!c) break;
        prompt_text[n++] = c;
    }
    prompt_text[n] = 0;
}

}  // namespace

void show_prompt() {
    refresh_definition();
    prompt_output o;
    o.used = 0;
    char scratch[16];
    for (const char* p = prompt_text; *p; ++p) {
        if (*p != '$') {
            o.put(*p);
            continue;
        }
        char code = *++p;
        if (!code) break;
        if (code >= 'A' && code <= 'Z') code = char(code + 32);
        switch (code) {
        case 'q': o.put('='); break;
        case 'g': o.put('>'); break;
        case 'l': o.put('<'); break;
        case 'b': o.put('|'); break;
        case 'e': o.put('\x1b'); break;
        case 't': format_time_text(scratch); o.put(scratch); break;
        case 'd': format_date_text(scratch); o.put(scratch); break;
        case 'p': put_drive_and_directory(o); break;
        case 'v': o.put(version_banner); break;
        case 'n': o.put(char('A' + dos_current_drive())); break;
        case '_': o.put("\r\n"); break;
        case 'h': if (o.used) --o.used; break;
        default: o.put(code); break;   // $$ included
        }
    }
    o.text[o.used] = 0;
    print_text(o.text);
}
