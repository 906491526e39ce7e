/*
 * Holds the single Skyrun record; reset value-initialises it, zeroing every field, and the helpers
 * read it.
 */
#include "sky/skyrun.h"

#include "core/guiutil.h"
#include "core/vqtypes.h"
#include "engine/obs.h"

skyrun Skyrun{};

void reset_skyrun() { Skyrun = skyrun{}; }

int sky_dlevel() { return Skyrun.obs ? Skyrun.obs->dlevel : dodebug; }

double sky_epoch() { return get_epoch(Skyrun.now); }

void sky_changed()
{
    if (Skyrun.changed) *Skyrun.changed |= 1;
}
