// The defaults file pmap.dat: named sections of telescopes, cameras and guiders,
// their key = value lookups, the rule that matches a section with an instrument,
// and the guider and camera geometry the sky window draws and scores with.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/srcpos.h"

struct datlist;

// One named section, a member of its group's ring. `lines` holds the file line of
// each stored line of `head`, in the same order, for reports.
struct section {
    section* next;
    section* last;
    char* name;   // owned text after the group word; may be empty, never null
    int flag;     // bit 0: marked default
    datlist* head;  // the section's key lines in file order (owned chain)
    std::string file;  // the file it came from
    std::vector<int> lines;
};

// The parsed file: the current section of each group (its ring), null when empty.
// `cur` and `tail` are the state of the read that builds it.
struct gdata {
    section* telescope;
    section* camera;
    section* guider;
    section* cur;   // section opened last
    datlist* tail;  // its last stored line
};

// A candidate guide star of a probe (filled by the guide-star rules).
struct gstr {
    int star;
    float srad;
    int x, y;
    float xc, yc;
    int i;
};

// One guide probe. Lengths arcsec, angles degrees; `mode` bit 0 polar patrol area,
// bit 1 the area is not widened by the probe's half-field.
struct guiderdata {
    int mode;
    float xc, yc;  // centre of the patrol areas relative to the field centre
    union {
        struct {
            float xlo, xhi, ylo, yhi, xp, yp;  // rectangle and default position
        } r;
        struct {
            float rlo, rhi, alo, ahi, rp, ap;  // radii, angles and default position
        } p;
    } position_u;
    float xg, yg;
    int px;       // probe field, pixels
    float psize;  // arcsec per probe pixel
    float grot;   // degrees
    float scale;
    int moving;
    int sel;
    int used, size;
    gstr* tbl;
    float mag;   // faint magnitude limit
    float bmag;  // bright magnitude limit
    float bdec, bdha;
    int bsel;
};

constexpr int GUIDERS_MAX = 4;   // probe records
constexpr int CHIPS_MAX = 8;     // camera chips
constexpr int GVALUE_MAX = 127;  // characters of a looked-up value
constexpr int GNAME_MAX = 63;    // characters of a section name the designer keeps
constexpr double SX_START = 1960;

// The defaults file as last read and the geometry loaded from its current guider
// and camera sections (all lengths arcsec).
struct guidecam {
    gdata* GDAT;  // store of the last reading, null when none was read
    char g_name[GNAME_MAX + 1];  // current guider's "name"
    char c_name[GNAME_MAX + 1];  // current camera's "name"
    int nguiders;                // probes in use, 0 to 4; 0 selects the single field
    guiderdata gdr[GUIDERS_MAX];
    // Single guider field: centre offset, size, guider units per arcsec, guider
    // coordinates of the reference point, faint and bright limits (mag).
    float g_offaxis_x, g_offaxis_y;
    float g_field_w, g_field_h;
    float g_unit_x, g_unit_y;
    int g_center_x, g_center_y;
    float g_maglimit, g_brightlim;
    // Camera: chips 0 to 8, chip centre offsets, chip size (pixels), arcsec/pixel.
    int nchips;
    float choffx[CHIPS_MAX], choffy[CHIPS_MAX];
    int dimx, dimy;
    float pixscale;
    double sx;  // size the sky window's opening scale comes from; only raised
};

extern guidecam Gcam;

// Back to program start: no store, zero geometry, sx 1960.
void reset_guidecam();

// A one-section ring named name (null gives an empty name), flag 0, no lines.
section* newsection(const char* name);
// Line callback of get_data building the store (see read_gdata).
void* gdatstore(char* line, void* head);
// Reads the defaults file at path with the data-file reader's settings; null when
// it cannot be opened (reported by the reader).
gdata* read_gdata(const char* path);
// Frees a store; returns null.
gdata* kill_gdata(gdata* g);

// The value of key (case ignored) in sec, trimmed, cut at GVALUE_MAX characters and
// at size - 1, into value. defstring, when given, is copied in first and stands
// for a missing key or section. Returns value, or null when nothing was found and
// there is no default.
char* get_gstring(const section* sec, const char* key, char* value, std::size_t size,
                  const char* defstring);
template <std::size_t N>
char* get_gstring(const section* sec, const char* key, char (&value)[N], const char* defstring)
{
    return get_gstring(sec, key, value, N, defstring);
}
// Integer value: "0x1F" and "1Fh" are hexadecimal, other text decimal (its leading
// digits; none gives 0); defvalue for a missing key.
long get_glong(const section* sec, const char* key, long defvalue);
// Real value (none gives 0); defvalue for a missing key.
double get_gdouble(const section* sec, const char* key, double defvalue);

// Section-name match: letters only, case ignored; 0 when the letters of one name
// begin those of the other, else -1 or 1 by the first differing letter.
int astrcmp(const char* a, const char* b);

// Loads guider and camera geometry from GDAT's current guider and camera sections.
void get_camera_defaults();
// Each probe's default position is the middle of its patrol area.
void set_default_guiders();
