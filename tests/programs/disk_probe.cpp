// Probes disk image drives: the drive parameter block (AH=32h), the drive's
// block device driver called through its header, IOCTL 4408h/4409h and the
// BIOS disk services. One operation per run, named by the command tail:
//   dpb D | chain | ioctl D | read D SECTOR COUNT [32] | write D SECTOR COUNT BYTE [32]
//   | request D COMMAND | bios FN DRIVE CYL HEAD SECTOR COUNT [BYTE] [SEG:OFF]
// D is a drive letter. Numbers are hexadecimal. Results go to standard output.
#include "dos.h"
#include "farmem.h"

namespace {

char out_buf[3000];
uint16_t out_len;

void put(char ch) {
    if (out_len == sizeof out_buf) {
        dos_write(1, out_buf, out_len);
        out_len = 0;
    }
    out_buf[out_len++] = ch;
}
void puts_(const char* s) { while (*s) put(*s++); }
void hex(uint32_t v, int digits) {
    for (int i = digits - 1; i >= 0; --i) put("0123456789ABCDEF"[(v >> (i * 4)) & 15]);
}
void flush() { dos_write(1, out_buf, out_len); out_len = 0; }

// The command tail, split into words.
char tail[128];
const char* words[12];
int nwords;

void split_tail() {
    uint16_t psp = dos_current_psp();
    uint8_t len = peek8(psp, 0x80);
    far_read(tail, psp, 0x81, len);
    tail[len] = 0;
    char* p = tail;
    while (*p && nwords < 12) {
        while (*p == ' ') *p++ = 0;
        if (!*p) break;
        words[nwords++] = p;
        while (*p && *p != ' ') ++p;
    }
}

uint32_t number(const char* s) {
    uint32_t v = 0;
    for (; *s && *s != ':'; ++s) v = v * 16 + uint32_t(*s <= '9' ? *s - '0' : (*s | 0x20) - 'a' + 10);
    return v;
}
uint32_t arg(int i) { return i < nwords ? number(words[i]) : 0; }
uint8_t drive_arg(int i) { return uint8_t((words[i][0] | 0x20) - 'a'); }

// Where transfers go: a buffer in another segment, above the program.
constexpr uint16_t BUFFER_SEG_OFFSET = 0x1000;
uint16_t buffer_seg() { return uint16_t(own_segment() + BUFFER_SEG_OFFSET); }

void dump_buffer(uint16_t seg, uint16_t off, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
        hex(peek8(seg, uint16_t(off + i)), 2);
        if (i % 32 == 31) puts_("\r\n");
    }
}

struct Dpb {
    bool ok;
    uint16_t seg, off;
};

Dpb get_dpb(uint8_t drive) {
    Regs r;
    initregs(r);
    r.ah = 0x32;
    r.dl = uint8_t(drive + 1);
    intcall(0x21, &r, &r);
    return {r.al == 0, r.ds, r.bx};
}

void print_dpb(Dpb d) {
    puts_("dpb drive="); hex(peek8(d.seg, d.off), 2);
    puts_(" unit="); hex(peek8(d.seg, uint16_t(d.off + 1)), 2);
    puts_(" bps="); hex(peek16(d.seg, uint16_t(d.off + 2)), 4);
    puts_(" spc-1="); hex(peek8(d.seg, uint16_t(d.off + 4)), 2);
    puts_(" shift="); hex(peek8(d.seg, uint16_t(d.off + 5)), 2);
    puts_(" res="); hex(peek16(d.seg, uint16_t(d.off + 6)), 4);
    puts_(" fats="); hex(peek8(d.seg, uint16_t(d.off + 8)), 2);
    puts_(" root="); hex(peek16(d.seg, uint16_t(d.off + 9)), 4);
    puts_(" data="); hex(peek16(d.seg, uint16_t(d.off + 0x0B)), 4);
    puts_(" maxclus="); hex(peek16(d.seg, uint16_t(d.off + 0x0D)), 4);
    puts_(" spf="); hex(peek16(d.seg, uint16_t(d.off + 0x0F)), 4);
    puts_(" dir="); hex(peek16(d.seg, uint16_t(d.off + 0x11)), 4);
    puts_(" media="); hex(peek8(d.seg, uint16_t(d.off + 0x17)), 2);
    uint16_t hoff = peek16(d.seg, uint16_t(d.off + 0x13)), hseg = peek16(d.seg, uint16_t(d.off + 0x15));
    puts_("\r\nheader attr="); hex(peek16(hseg, uint16_t(hoff + 4)), 4);
    puts_(" units="); hex(peek8(hseg, uint16_t(hoff + 10)), 2);
    puts_("\r\n");
}

void show_dpb(uint8_t drive) {
    Dpb d = get_dpb(drive);
    if (!d.ok) return puts_("dpb none\r\n");
    print_dpb(d);
}

// The blocks as DOS chains them from the list of lists, before any AH=32h.
void show_chain() {
    Regs r;
    initregs(r);
    r.ah = 0x52;
    intcall(0x21, &r, &r);
    Dpb d = {true, peek16(r.es, uint16_t(r.bx + 2)), peek16(r.es, r.bx)};
    for (int guard = 0; d.off != 0xFFFF && guard < 26; ++guard) {
        print_dpb(d);
        puts_("accessed="); hex(peek8(d.seg, uint16_t(d.off + 0x18)), 2); puts_("\r\n");
        uint16_t off = peek16(d.seg, uint16_t(d.off + 0x19));
        d.seg = peek16(d.seg, uint16_t(d.off + 0x1B));
        d.off = off;
    }
    puts_("end\r\n");
}

void show_ioctl(uint8_t drive) {
    Regs r;
    initregs(r);
    r.ax = 0x4408;
    r.bl = uint8_t(drive + 1);
    intcall(0x21, &r, &r);
    puts_("4408 cf="); hex(carry(r), 1); puts_(" ax="); hex(r.ax, 4);
    initregs(r);
    r.ax = 0x4409;
    r.bl = uint8_t(drive + 1);
    intcall(0x21, &r, &r);
    puts_("\r\n4409 cf="); hex(carry(r), 1); puts_(" dx="); hex(r.dx, 4); puts_("\r\n");
}

// The request header of a block device read or write.
struct __attribute__((packed)) Request {
    uint8_t length, unit, command;
    uint16_t status;
    uint8_t reserved[8];
    uint8_t media;
    uint16_t transfer_off, transfer_seg;
    uint16_t count, start;
    uint16_t volume_off, volume_seg;
    uint32_t start32;
};
static_assert(sizeof(Request) == 30, "request header size");
static_assert(__builtin_offsetof(Request, count) == 0x12, "request header layout");
static_assert(__builtin_offsetof(Request, start32) == 0x1A, "request header layout");

Request request;

// Far call to seg:entry with ES:BX = the request, as DOS calls a driver.
void call_entry(uint16_t seg, uint16_t entry) {
    uint16_t target[2] = {entry, seg};
    uint16_t* t = target;
    Request* rq = &request;
    asm volatile("pushl %%ebp\n\t"
                 "pushw %%ds\n\t"
                 "pushw %%es\n\t"
                 "pushw %%ds\n\t"
                 "popw %%es\n\t"
                 "lcallw *(%%si)\n\t"
                 "popw %%es\n\t"
                 "popw %%ds\n\t"
                 "popl %%ebp\n\t"
                 "cld"
                 : "+S"(t), "+b"(rq)
                 :
                 : "eax", "ecx", "edx", "edi", "memory", "cc");
}

void call_driver(uint8_t drive, uint8_t command, uint16_t sector, uint32_t sector32, uint16_t count) {
    Dpb d = get_dpb(drive);
    uint8_t* p = reinterpret_cast<uint8_t*>(&request);
    for (unsigned i = 0; i < sizeof request; ++i) p[i] = 0;
    request.length = sizeof request;
    request.unit = drive;
    request.command = command;
    request.media = d.ok ? peek8(d.seg, uint16_t(d.off + 0x17)) : 0;
    request.transfer_seg = buffer_seg();
    request.count = count;
    request.start = sector;
    request.start32 = sector32;
    // Without a parameter block, the disk driver's header all the same:
    // the first block device in the chain.
    uint16_t hseg = 0, hoff = 0;
    if (d.ok) {
        hoff = peek16(d.seg, uint16_t(d.off + 0x13));
        hseg = peek16(d.seg, uint16_t(d.off + 0x15));
    } else {
        Regs r;
        initregs(r);
        r.ah = 0x52;
        intcall(0x21, &r, &r);
        hseg = r.es;
        hoff = uint16_t(r.bx + 0x22);
        while (hoff != 0xFFFF && (peek16(hseg, uint16_t(hoff + 4)) & 0x8000)) {
            uint16_t s = peek16(hseg, uint16_t(hoff + 2));
            hoff = peek16(hseg, hoff);
            hseg = s;
        }
    }
    call_entry(hseg, peek16(hseg, uint16_t(hoff + 6)));
    call_entry(hseg, peek16(hseg, uint16_t(hoff + 8)));
    puts_("status="); hex(request.status, 4);
    puts_(" count="); hex(request.count, 4);
    puts_("\r\n");
}

void bios(int first) {
    Regs r;
    initregs(r);
    r.ah = uint8_t(arg(first));
    r.dl = uint8_t(arg(first + 1));
    uint16_t cyl = uint16_t(arg(first + 2));
    r.ch = uint8_t(cyl);
    r.cl = uint8_t((arg(first + 4) & 0x3F) | ((cyl >> 2) & 0xC0));
    r.dh = uint8_t(arg(first + 3));
    r.al = uint8_t(arg(first + 5));
    uint16_t seg = buffer_seg(), off = 0;
    if (first + 7 < nwords) {
        const char* s = words[first + 7];
        seg = uint16_t(number(s));
        while (*s && *s != ':') ++s;
        if (*s) off = uint16_t(number(s + 1));
    }
    uint32_t bytes = uint32_t(r.al) * 512;
    if (r.ah == 3)
        for (uint32_t i = 0; i < bytes; ++i) poke8(seg, uint16_t(off + i), uint8_t(arg(first + 6)));
    r.es = seg;
    r.bx = off;
    intcall(0x13, &r, &r);
    puts_("cf="); hex(carry(r), 1);
    puts_(" ax="); hex(r.ax, 4);
    if (arg(first) == 8) {
        puts_(" bx="); hex(r.bx, 4); puts_(" cx="); hex(r.cx, 4); puts_(" dx="); hex(r.dx, 4);
        puts_(" es:di="); hex(r.es, 4); put(':'); hex(r.di, 4);
        puts_(" spt="); hex(peek8(r.es, uint16_t(r.di + 4)), 2);
    }
    puts_("\r\n");
    if (arg(first) == 2 && !carry(r)) dump_buffer(seg, off, bytes);
}

}  // namespace

extern "C" void dos_main() {
    split_tail();
    if (nwords < 1) dos_exit(1);
    const char* op = words[0];
    if (op[0] == 'd') {
        show_dpb(drive_arg(1));
    } else if (op[0] == 'c') {
        show_chain();
    } else if (op[0] == 'i') {
        show_ioctl(drive_arg(1));
    } else if (op[0] == 'r' && op[2] == 'a') {   // read D SECTOR COUNT [32]
        bool big = nwords > 4;
        call_driver(drive_arg(1), 4, big ? 0xFFFF : uint16_t(arg(2)), arg(2), uint16_t(arg(3)));
        if (request.status < 0x8000) dump_buffer(buffer_seg(), 0, uint32_t(request.count) * 512);
    } else if (op[0] == 'w') {                   // write D SECTOR COUNT BYTE [32]
        bool big = nwords > 5;
        for (uint32_t i = 0; i < arg(3) * 512; ++i)
            poke8(buffer_seg(), uint16_t(i), uint8_t(arg(4) + i / 512));
        call_driver(drive_arg(1), 8, big ? 0xFFFF : uint16_t(arg(2)), arg(2), uint16_t(arg(3)));
    } else if (op[0] == 'r') {                   // request D COMMAND
        call_driver(drive_arg(1), uint8_t(arg(2)), 0, 0, 0);
        puts_("byte0E="); hex(request.transfer_off & 0xFF, 2); puts_("\r\n");
    } else if (op[0] == 'b') {
        bios(1);
    }
    flush();
    dos_exit(0);
}
