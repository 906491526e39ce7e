// The sky window as the designer's second window: what the sky library is handed
// of the observation being edited, and the designer's fields and Options entry
// following what the sky window does.
#include "designer.h"
#include "ifu.h"
#include "engine/objlist.h"
#include "sky/sections.h"
#include "sky/skyrun.h"
#include "skywin/skywin.h"

namespace {

void centre_moved()
{
    refresh_field(RAfield);
    refresh_field(DECfield);
}

void closed()
{
    Skyrun.skywin_active = 0;
    GWX_CheckMenu(&dw.mu[OPTfield], OPT_SKYWIN, 0);
}

// Why the sky window closed itself, said where the astronomer looks.
void tell(const char* title, const char* text)
{
    if (dw.mwin.disp) GWX_MessageBox(title, text);
}

bool shown() { return Skywin.skywin.disp && Skyrun.skywin_active; }

}  // namespace

void sky_attach(Obf* f)
{
    Skyrun.testmode = run.TESTMODE;
    Skyrun.obs = f->obs;
    Skyrun.changed = &f->changed;
    Skyrun.tellat = Site.tellat;
    for (int i = 0; i < 2; ++i) {
        Skyrun.ifudx[i] = IFUdx[i];
        Skyrun.ifudy[i] = IFUdy[i];
    }
    Skyrun.centre_moved = centre_moved;
    Skyrun.closed = closed;
    Skyrun.tell = tell;
}

void sky_detach()
{
    kill_skywin();
    Skyrun.obs = nullptr;
    Skyrun.changed = nullptr;
    Skyrun.centre_moved = nullptr;
    Skyrun.closed = nullptr;
    Skyrun.tell = nullptr;
}

int skywin_step(int* sleep) { return skywin_handle(sleep); }

void sky_objects_changed()
{
    if (!shown()) return;
    fill_objects(Skyrun.obs);
    Skywin.skydraw |= 1;
}
