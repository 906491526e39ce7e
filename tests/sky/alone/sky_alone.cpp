// A program that wants the star data and no display: it takes every header of the
// sky library and reads the site's defaults file with it. Built with the whole
// library and without the toolkit or X (see tests/sky/alone.cmake).
#include <cstdio>

#include "sky/cache.h"
#include "sky/catalog.h"
#include "sky/catgrid.h"
#include "sky/catstar.h"
#include "sky/guide.h"
#include "sky/pmap.h"
#include "sky/projection.h"
#include "sky/sections.h"
#include "sky/skymap.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "sky/starserver.h"

#ifdef _X11_XLIB_H_
#error "a header of the star data brings in Xlib"
#endif

int main()
{
    Gcam.GDAT = read_gdata(VQ_DATA_DIR "/pmap.dat");
    const int telescopes = static_cast<int>(get_sections(SECT_TELESCOPE).size());
    Gcam.GDAT = kill_gdata(Gcam.GDAT);
    std::printf("%d telescope sections in the defaults file\n", telescopes);
    return telescopes > 0 ? 0 : 1;
}
