// What the designer hands the sky library for a run: its test mode, the observation
// being shown (its debug level governs the reports), the clock that dates proper
// motion and precession, whether the sky window is wanted open, and what the sky
// window needs of the designer's window.
//
// The designer's window fills this record (a test fills it alone). The sky window
// follows the shown observation's fields: R.A. and Dec. (ra, dec radians), equinox,
// slit angle (angle radians), hour angle (ha hours), reuseob, reuserf, refsel, the
// instrument and front end, IFUmode and the guide stars gp1, gp2; it writes back
// the field centre (ra, dec), the guide stars, agscan and the changed bits.
#pragma once

#include <ctime>

struct Obs;

struct skyrun {
    int testmode;       // the designer's TESTMODE: reports name their sources
    Obs* obs;           // observation shown, or null (then dodebug is the level)
    time_t now;         // the clock, Unix seconds; 0 reads the system clock
    int skywin_active;  // the sky window is wanted open; a failed fetch clears it
    int* changed;       // the designer's unsaved-edit bits (Obf changed), or null
    double tellat;      // telescope latitude, degrees (for the zenith arrow)
    // Offsets of the IFU apertures of the sides 1 and 2 from the field centre,
    // arcsec on the map's projection plane (x west, y up).
    double ifudx[2], ifudy[2];
    // Called after the sky window wrote a new field centre into obs: the designer
    // shows it in its R.A. and Dec. fields. May be null.
    void (*centre_moved)();
    // Called when the sky window closes itself (the window went away, its
    // connection died, "Quit Window"): the designer clears the check mark of its
    // Options entry. May be null.
    void (*closed)();
    // Called, after that, with the title and text of a box that says why the sky
    // window closed itself (no star source answered). May be null.
    void (*tell)(const char* title, const char* text);
};

extern skyrun Skyrun;

// Back to the state at program start.
void reset_skyrun();
// Debug level of the reports: the observation's dlevel, else dodebug.
int sky_dlevel();
// The date of Skyrun.now (or of the system clock) as a decimal year.
double sky_epoch();
// Marks the shown observation changed (bit 0 of Skyrun.changed).
void sky_changed();
