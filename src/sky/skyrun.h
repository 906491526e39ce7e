// What the designer hands the sky library for a run: its test mode, the observation
// being shown (its debug level governs the reports), the clock that dates proper
// motion and precession, and whether the sky window is wanted open.
#pragma once

#include <ctime>

struct Obs;

struct skyrun {
    int testmode;       // the designer's TESTMODE: reports name their sources
    Obs* obs;           // observation shown, or null (then dodebug is the level)
    time_t now;         // the clock, Unix seconds; 0 reads the system clock
    int skywin_active;  // the sky window is wanted open; a failed fetch clears it
};

extern skyrun Skyrun;

// Back to the state at program start.
void reset_skyrun();
// Debug level of the reports: the observation's dlevel, else dodebug.
int sky_dlevel();
// The date of Skyrun.now (or of the system clock) as a decimal year.
double sky_epoch();
