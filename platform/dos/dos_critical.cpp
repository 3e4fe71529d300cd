// The critical-error path: a call that failed on a disk error (a drive not
// ready, a sector that cannot be read or written, a write-protected disk)
// goes to INT 24h, entered as DOS enters it, and the handler's answer ends
// the call: retry runs it again, fail returns error 53h (13h for a
// write-protected disk), abort ends the program. Ignore is not offered (it
// counts as fail). keldo-pc's own handler answers abort.
#include <algorithm>
#include "dos/disk_driver.h"
#include "dos/dos.h"
#include "fs/fat/block_device.h"

namespace {

constexpr uint8_t ALLOW_FAIL = 0x08, ALLOW_RETRY = 0x10;
constexpr uint8_t IGNORE = 0, RETRY = 1, ABORT = 2, FAIL = 3;

const char* what(uint8_t code) {
    switch (code) {
    case 0x00: return "write protect error";
    case 0x02: return "not ready";
    case 0x08: return "sector not found";
    case 0x0A: return "write fault";
    case 0x0B: return "read fault";
    default: return "general failure";
    }
}

// Where the handler returns: the call's registers are taken back off the
// stack, and its answer in AL decides.
void critical_returned(Dos& dos, Cpu& c) {
    auto& list = dos.critical_returns;
    auto it = std::find_if(list.begin(), list.end(), [&](const Dos::CriticalReturn& r) {
        return r.ss == c.ss && r.sp == c.sp;
    });
    if (it == list.end()) {
        dos.m.fault("INT 24h handler returned with an unbalanced stack");
        return;
    }
    uint16_t failed_with = it->failed_with;
    list.erase(it);
    uint8_t answer = c.al();
    for (uint32_t* r : {&c.eax, &c.ebx, &c.ecx, &c.edx, &c.esi, &c.edi, &c.ebp}) Cpu::set16(*r, dos.m.pop16(c));
    c.ds = dos.m.pop16(c);
    c.es = dos.m.pop16(c);
    switch (answer) {
    case RETRY: return dos.m.reissue(c, 0x21);
    case ABORT: return dos.terminate(c, 0, Dos::TERMINATED_BY_CRITICAL_ERROR);   // the INT 21h frame goes with it
    case IGNORE:
    case FAIL:
    default: {
        // Back to the caller through the INT 21h frame, the call failed.
        c.ip = dos.m.pop16(c);
        c.cs = dos.m.pop16(c);
        c.flags = (c.flags & ~0xFFFFu) | dos.m.pop16(c);
        c.fail(failed_with);
    }
    }
}

}  // namespace

void Dos::critical_error(Cpu& c) {
    CriticalError e = critical;
    critical = CriticalError{};
    // A handler left without returning (its program ended) is over; one
    // still running fails the calls it makes at once.
    critical_returns.erase(std::remove_if(critical_returns.begin(), critical_returns.end(),
                                          [this](const CriticalReturn& r) { return r.psp != current_psp; }),
                           critical_returns.end());
    if (!critical_returns.empty()) return;
    // The handler sees the call's registers on the stack (AX on top), ready for a retry.
    c = entry;
    m.push16(c, c.es);
    m.push16(c, c.ds);
    for (uint32_t r : {c.ebp, c.edi, c.esi, c.edx, c.ecx, c.ebx, c.eax}) m.push16(c, uint16_t(r));
    uint16_t failed_with = e.code == fat::fault::WRITE_PROTECT ? err::WRITE_PROTECT : err::CRITICAL_FAIL;
    critical_returns.push_back({{c.ss, c.sp, current_psp}, failed_with});
    c.set_ah(uint8_t((e.write ? 1 : 0) | (e.area & 3) << 1 | ALLOW_FAIL | ALLOW_RETRY));
    c.set_al(e.drive);
    c.set_di(e.code);
    RealAddr header = disk_driver_header();
    c.ebp = header.seg;
    c.set_si(header.off);
    RealAddr back = Machine::trap_address(TRAP_CRITICAL_RETURN);
    c.cs = back.seg;
    c.ip = back.off;
    m.enter_interrupt(c, 0x24);
    c.transferred = true;
}

void register_critical_services(Dos& dos) {
    dos.m.set_service(TRAP_CRITICAL_RETURN, [&dos](Cpu& c) { critical_returned(dos, c); });
    // Without a handler of the program's own, the program ends.
    dos.m.set_service(0x24, [](Cpu& c) {
        Machine::diag("keldo-pc: critical error: %s %s drive %c:, program aborted\n", what(uint8_t(c.di())),
                      c.ah() & 1 ? "writing" : "reading", 'A' + c.al());
        c.set_al(ABORT);
    });
}
