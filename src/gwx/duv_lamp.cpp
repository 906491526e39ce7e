// Indicator lamps: a window that shows its on colour in the blink phase and its
// off colour otherwise. Programs enter them in a main window's lamp list.
#include "gwx/duv.h"

void gwx_DrawLamp(Lamp* l)
{
    if (!l->disp) return;
    l->color = (l->flag & 8) ? l->on : l->off;
    GWX_Lock(0);
    XSetWindowBackground(l->disp, l->win, l->color);
    XClearWindow(l->disp, l->win);
    GWX_Unlock();
}

// Blinks like a button; a lamp whose colour stays the same is not redrawn.
void gwx_BlinkLamp(Lamp* l, int elapsed)
{
    if (!gwx_BlinkStep(&l->flag, &l->blink, elapsed)) return;
    if (((l->flag & 8) ? l->on : l->off) != l->color) gwx_DrawLamp(l);
}
