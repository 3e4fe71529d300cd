// The PC BIOS of keldo-pc.
#pragma once
#include "machine/clock.h"
#include "bios/console.h"
#include "machine/machine.h"

struct Bios {
    Bios(Machine& m, Screen& s, Console& c, Clock& cl);
    void init_data_area();
    void install(bool boot_mode);
    void update_ticks();
    void tick();                   // every 65536 instructions
    uint32_t last_tick = 0;        // the tick count the last timer interrupt was for
    static RealAddr diskette_table();
    Machine& m;
    Screen& screen;
    Console& con;
    Clock& clock;
};

// The tick count at 0040:006Ch (and the midnight flag) from the clock.
void bios_update_ticks(Machine& m, Clock& clock);
