// The designer's file loop and its per-file step: load the observation, take the
// rotator settings from the environment, then check and save it at once (refresh)
// or open the window for it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/constants.h"
#include "core/files.h"
#include "core/strutil.h"
#include "engine/objlist.h"
#include "optics/classify.h"
#include "plenor.h"
#include "sky/skyrun.h"
#include "sky/starlist.h"
#include "rotator.h"

filestate cur;

namespace {

constexpr int ANSWER = 110;                // bytes of a file name asked on the console
constexpr double CHUECO_RANGE = 10;        // degrees either side of the default offset
constexpr double TELK_ROTOFF = -62.5;      // degrees
constexpr double BLANK_ROTOFF = -46.15;    // degrees, without an instrument
constexpr int DEBUG_SETTINGS = 2;          // dbug from which accepted settings are shown

// One rotator setting the environment may change, within [lo, hi].
struct override {
    const char* var;
    double rotsettings::*field;
    const char* label;
    double lo, hi;
};

const override OVERRIDES[] = {
    {"VORANCHUECO", &rotsettings::VORANrot, "VORANrot", rotsettings{}.VORANrot - CHUECO_RANGE,
     rotsettings{}.VORANrot + CHUECO_RANGE},
    {"ROTATORLOW", &rotsettings::RotLim1, "RotLim1", -180, -135},
    {"ROTATORHIGH", &rotsettings::RotLim2, "RotLim2", 135, 180},
    {"VORANLIMIT", &rotsettings::VORANlimit, "VORANlimit", 135, 178},
};

void no_optics()
{
    printf(" ** Optic data is NULL!!\n");
    printf("  Please be sure \"OPTICDEF\" is properly defined,\n");
    printf("  or that a link to opticdef.dat is present in the\n");
    printf("  current default directory.\n");
}

// The line of a CENTER the reader refused, 0 for none.
int refused_centre()
{
    for (const refused_line& l : cur.refused)
        if (l.refused && l.why.compare(0, 7, "CENTER ") == 0) return l.line;
    return 0;
}

// The checks of a refresh, each failing one framed on standard error; true when
// every one passed.
bool refresh_checks(Obs* a)
{
    bool good = true;
    auto fail = [&good](const std::string& title, const char* message) {
        ErrorDisplay(title.c_str(), message);
        good = false;
    };
    // Only what the file's mode writes is checked: an aperture-mode file has no
    // position or passband. Every mode writes its object files.
    bool ifu = a->IFUmode != 0, aperture = FeatIndx(a) == F_qwlap;
    // A line the reader refused would be written back with the value it left in
    // place, and the astronomer's own value lost.
    if (a->Flag & OF_REFUSED) fail("A line of the file was refused.", "Please correct the line named above.");
    // So would a line whose word the record has no place for, which only the window asks about.
    if (std::any_of(cur.refused.begin(), cur.refused.end(), [](const refused_line& l) { return l.lost; }))
        fail("A line of the file would not be written back.", "Please correct the line named above.");
    if (unnamed(a)) fail("No file name present.", "Please provide a file name.");
    if (!a->Instr_mt && !ifu) fail("No instrument found.", "Please provide an instrument.");
    else if (!a->Disperser && !ifu && !aperture) fail("No disperser found.", "Please provide a disperser.");
    if (!aperture && order_overlap(a))
        fail(strfmt("Warning..  Order %d red overlaps order %d blue.", a->order, a->order + 1),
             "Please reduce spectral range.");
    if (!a->objfiles) fail("No object files present.", "Please enter an object file.");
    // The aperture mode cuts its subfields and reads no list. A list read through
    // without an object is told apart from one that cannot be read.
    else if (!aperture) {
        const std::vector<unread_list> unread = unread_lists(a);
        const auto none = [](const unread_list& u) { return u.none; };
        if (!std::all_of(unread.begin(), unread.end(), none))
            fail("An object file named cannot be read.", "Please correct the OBJFILE line named above.");
        if (std::any_of(unread.begin(), unread.end(), none))
            fail("An object file named gives no object.", "Please correct the list or its OBJFILE line named above.");
    }
    if (!aperture && !reachable(a)) {
        // A file without a centre is named as such: its field stands at the pole.
        const int refused = a->centre_line ? 0 : refused_centre();
        fflush(stdout);  // the reader's lines of the file come before these
        if (refused)
            fprintf(stderr, "\n ** %s line %d: the CENTER line was refused, so the field has no centre.\n",
                    cur.obf.filename, refused);
        else if (!a->centre_line)
            fprintf(stderr, "\n ** The file has no CENTER line: the field centre is the pole.\n");
        fail("Invalid position.", "Please provide a valid position.");
    }
    if (aperture) a->reflimit = 0;
    if (InstNdx(a) == I_voran && a->reflimit > 0 && guide_stars(a) < 2)
        fail("Fewer than 2 guide stars selected!", "Please select guide stars in skywin.");
    return good;
}

void refresh(const opts& o, Obf& f, const char* infile)
{
    Obs* a = f.obs;
    bool good = refresh_checks(a);
    if (o.dbug >= DEBUG_SETTINGS) {
        std::string dir(f.filename, filenamloc(f.filename) - f.filename);
        printf(" !Mangled fname of %.8s to %.8s.\n", a->fname, a->fname);
        printf(" !Mangled filename of %s to %s%.8s.obs.\n", f.filename, dir.c_str(), a->fname);
    }
    if (!good) {
        ErrorDisplay("Due to input errors,", strfmt("-- File not written to \"%s\" --", infile).c_str());
        return;
    }
    // Said only when the write goes ahead: a file it could not replace is refused first.
    bool written = false;
    if (!save_refused(f.filename, a)) {
        printf(" == Writing to \"%s\"\n", infile);
        written = save_warned(a) && write_obs(f.filename, a);
    }
    if (written) ++cur.writ;
    else ErrorDisplay("", strfmt(" !! File not written to \"%s\"", infile).c_str());
}

// Exit statuses by weight: missing optics, then a file left unwritten, then the window.
int weight(int status)
{
    switch (status) {
    case PL_NODATA: return 3;
    case PL_NOTWRITTEN: return 2;
    case PL_NOWINDOW: return 1;
    default: return 0;
    }
}

int step_status(bool refresh_named, element* gs)
{
    switch (cur.ended) {
    case STEP_UNREAD: return gs ? PL_NOTWRITTEN : PL_NODATA;
    case STEP_WINDOW:
    case STEP_LOST: return refresh_named ? PL_NOTWRITTEN : PL_NOWINDOW;
    case STEP_EDITED: return refresh_named ? PL_NOTWRITTEN : PL_OK;
    default: return PL_OK;
    }
}

}  // namespace

bool reachable(const Obs* a)
{
    return a->dec <= DEC_MAX && a->dec >= -DEC_POLE * D2R;
}

bool unnamed(const Obs* a)
{
    return !a->fname[0] || strncmp(a->fname, "Unnamed", FNAME_LEN) == 0;
}

void reset_file()
{
    kill_obs(cur.obf.obs);
    cur = filestate{};
}

double instrument_rotoff(const Obs* a)
{
    if (!a->Instr_mt) return BLANK_ROTOFF;
    int i = InstNdx(a);
    return i == I_telk2 || i == I_telk3 ? TELK_ROTOFF : rs.VORANrot;
}

void env_overrides(int dbug)
{
    for (const override& v : OVERRIDES) {
        const char* text = getenv(v.var);
        if (!text) continue;
        double x;
        bool reads = sscanf(text, "%lf", &x) == 1;
        if (reads && std::isfinite(x) && x >= v.lo && x <= v.hi) {
            rs.*v.field = x;
            if (dbug >= DEBUG_SETTINGS) fprintf(stderr, " *%s (%s) set to %.2f\n", v.var, v.label, x);
            continue;
        }
        if (reads) fprintf(stderr, " ** Value of %12.4g for %s is ", x, v.var);
        else fprintf(stderr, " ** Value of %12s for %s is ", text, v.var);
        fprintf(stderr, "out of range, using %.3f\n", rs.*v.field);
    }
}

int sm_process(opts o, const char* infile, element* gs)
{
    cur.ended = STEP_UNREAD;
    if (!gs) {
        no_optics();
        return 0;
    }
    if (o.crep) {
        if (o.dbug >= 0) printf("  -- Cache content report request\n");
        map_getlist(-1, 0, 0, 0);  // report mode: prints the star cache's slots
        if (!infile) {
            cur.ended = STEP_REPORT;
            return 0;
        }
    }
    cur.writ = 0;
    Obf& f = cur.obf;
    f.obs = kill_obs(f.obs);
    reset_rotstate();  // no conflict known yet for this file
    if (infile && strlen(infile) >= OBF_PATH) {
        printf(" ** File name \"%s\" is too long: %d bytes or more.\n", infile, OBF_PATH);
        return 0;
    }
    snprintf(f.filename, sizeof f.filename, "%s", infile ? infile : "");
    if (infile) printf(" Process file %s.\n", infile);
    else printf(run.IMAGUI ? " Executing in IMAGE mode.\n" : " Process a new observation file.\n");
    f.obs = newobs(f.filename, gs);
    cur.own = file_of(f.filename);
    if (!f.obs) return 0;
    f.changed = 0;
    f.gs = gs;
    if (o.dbug > 0) printf(" File name is %s\n", f.filename);
    env_overrides(o.dbug);
    // The offset follows the settings just read, for the first file as for the rest.
    rs.RotOff = instrument_rotoff(f.obs);
    Obs* a = f.obs;
    cur.rafc = a->ra * R2H;
    cur.defc = a->dec * R2D;
    cur.eqfc = a->equinox;
    cur.wepoch = a->epoch;
    rot.pdx.lat = SITE_LAT;
    a->dlevel = o.dbug;
    Skyrun.skywin_active = o.skwa;
    if (o.refr && infile) refresh(o, f, infile);
    if (cur.writ) {
        cur.ended = STEP_WRITTEN;
        return 1;
    }
    // Edits lost with the window count, even after an earlier save of the file.
    cur.unwritten = o.refr && infile;
    const step_end w = pgui(&f, o.size);
    cur.ended = w == STEP_EDITED && cur.writ ? STEP_WRITTEN : w;
    return cur.writ ? 1 : 0;
}

int file_loop(const cmdline& c, element* gs)
{
    int m = 0, n = 0, k = 0, status = PL_OK;
    size_t next = 0;
    for (;;) {
        std::string name;
        bool named = false;
        if (run.IMAGUI) {
            if (m > 0) break;
            ++m;
        } else if (next < c.files.size()) {
            name = c.files[next++];
            if (name.empty()) continue;
            ++m;
            named = true;
        } else {
            if (m > 0) break;
            if (!c.o.crep) {
                char buf[ANSWER];
                askmestr(buf, sizeof buf,
                         n == 0 ? "Observation file [return for new]:" : "Observation file [return if none]:");
                name = buf;
            }
            if (!name.empty()) named = true;
            else if (n > 0) break;
            else ++m;
        }
        ++n;
        k += sm_process(c.o, named ? name.c_str() : nullptr, gs);
        int s = step_status(c.o.refr && named, gs);
        if (weight(s) > weight(status)) status = s;
    }
    if (!run.IMAGUI) printf("\n Processed %d of %d files.\n", k, n);
    return status;
}
