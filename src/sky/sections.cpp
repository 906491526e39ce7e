// The defaults file's groups listed for the designer, and the names it shows.
#include "sky/sections.h"

sitedefaults Site;

void reset_site() { Site = sitedefaults{}; }

std::vector<section*> get_sections(int msel)
{
    std::vector<section*> list;
    gdata* g = Gcam.GDAT;
    if (!g || msel < 0 || msel >= SECT_GROUPS) return list;
    // The indices follow the SECT_ numbering, so guider comes before camera here, unlike in gdata.
    section* gdata::*const group[] = {&gdata::telescope, &gdata::guider, &gdata::camera};
    section*& head = g->*group[msel];
    section* s = head;
    section* mark = nullptr;
    while (s) {
        list.push_back(s);
        if (s->flag & 1) mark = s;
        // The walk stops on returning to the head, so each section is listed once.
        s = s->next == head ? nullptr : s->next;
    }
    // head is a reference into the store, so the ring itself is re-rooted. When several sections
    // are marked, the last one wins, and later lookups read it.
    if (mark) head = mark;
    Site.nsects[msel] = static_cast<int>(list.size());
    return list;
}

void setup_defaults()
{
    const gdata* g = Gcam.GDAT;
    const section* t = g ? g->telescope : nullptr;
    // Without a store every group is null and each name gets its default text.
    get_gstring(g ? g->camera : nullptr, "name", Gcam.c_name, "Camera?");
    get_gstring(t, "name", Site.t_name, "Telescope?");
    Site.tellong = get_gdouble(t, "longitude", 0);
    Site.tellat = get_gdouble(t, "latitude", 0);
    get_gstring(g ? g->guider : nullptr, "name", Gcam.g_name, "Guider?");
}
