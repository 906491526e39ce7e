// The groups of the defaults file as the designer lists them: the telescope,
// guider and camera sections in file order, each group's current section (the
// last one marked default, else the first), and the names and place of the
// current telescope.
#pragma once

#include <vector>

#include "sky/pmap.h"

// Groups of get_sections.
enum { SECT_TELESCOPE = 0, SECT_GUIDER = 1, SECT_CAMERA = 2, SECT_GROUPS = 3 };

// The lists of the last reading, their counts, and the current telescope's name
// and longitude and latitude (degrees, east and north positive).
struct sitedefaults {
    std::vector<section*> tsections, gsections, csections;
    int nsects[SECT_GROUPS];
    char t_name[GNAME_MAX + 1];
    double tellong, tellat;
};
extern sitedefaults Site;
// Empty lists, no names.
void reset_site();

// The sections of group msel of Gcam.GDAT in ring order (none for another group or
// without a store), counted into Site.nsects[msel]; the group's head becomes its
// last section marked default, else its first.
std::vector<section*> get_sections(int msel);
// The current telescope's name ("Telescope?"), longitude and latitude (0), the
// current camera's and guider's names ("Camera?", "Guider?").
void setup_defaults();
