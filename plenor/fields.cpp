// The main window's tables of fields, toggles and menus, the callbacks every field
// and toggle shares, and the equinox, Options, date and filter menus.
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/astro.h"
#include "core/constants.h"
#include "core/guiutil.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "designer.h"
#include "engine/obsbounds.h"
#include "ifu.h"
#include "night.h"
#include "optics/classify.h"
#include "rotator.h"
#include "sky/skyrun.h"
#include "skywin/skywin.h"

dwindow dw;

namespace {

constexpr int HEIGHT = 6;  // vertical grid units of every block: one line of the font

struct fielddef {
    int x, y, width;
    const char* label;
    datatype type;
    double scale, offset;
    int dp;
    aligntype align;
    bool image;        // made in the image test mode too
    const char* name;  // of a number field, in what is said of a value typed into it
};

const fielddef FIELDTAB[FIELDS] = {
    {1, 11, FNAME_LEN, "Observ. File:", TEXT, 1, 0, 1, Title, true, nullptr},
    {159, 11, ONAME_LEN, "Observer:", TEXT, 1, 0, 1, Leftside, true, nullptr},
    {1, 21, 48, "Title:", DTEXT, 1, 0, 0, Title, true, nullptr},
    {1, 42, 9, "R.A.", DMS, H2R, 0, 3, Title, true, "R.A."},
    {1, 52, 10, "Dec.", DMS, D2R, 0, 2, Title, true, "Dec."},
    {159, 52, 4, "Slit Pos. Ang.", FTEXT, D2R, 90, 1, Leftside, true, "Slit Pos. Ang."},
    {159, 85, 5, "H.A.", FTEXT, 1, 0, 1, Leftside, true, "H.A."},
    {151, 95, 1, "Order:", ITEXT, 1, 0, 1, Rightside, false, "Order"},
    {127, 115, 5, "Center Wavelength:", FTEXT, 1, 0, 1, Title, false, "Center wavelength"},
    {87, 115, 5, " ", FTEXT, 1, 0, 0, Rightside, false, "Passband blue"},
    {89, 115, 5, "--", FTEXT, 1, 0, 0, Title, false, "Passband red"},
    {87, 125, 5, "Detector range:", FTEXT, 1, 0, 0, Rightside, false, "Detector range blue"},
    {89, 125, 5, "--", FTEXT, 1, 0, 0, Title, false, "Detector range red"},
    {1, 145, 2, "Width:", FTEXT, 1, 0, 2, Title, false, "Slit width"},
    {103, 145, 2, "Lengths:", FTEXT, 1, 0, 1, Rightside, false, "Slit length"},
    {105, 145, 2, "--", FTEXT, 1, 0, 1, Title, false, "Slit length"},
    {103, 155, 2, "Uncut:", FTEXT, 1, 0, 1, Rightside, false, "Uncut left"},
    {105, 155, 2, "--", FTEXT, 1, 0, 1, Title, false, "Uncut right"},
    {199, 145, 3, "Overlap pixels:", FTEXT, -1, 0, 2, Leftside, false, "Overlap pixels"},
    {1, 166, 3, "Align Hole Size:", FTEXT, 1, 0, 1, Title, false, "Align hole size"},
    {159, 166, 2, "Repeat Obj:", ITEXT, 1, 0, 1, Leftside, false, "Repeat Obj"},
    {199, 166, 2, "Ref:", ITEXT, 1, 0, 1, Leftside, false, "Repeat Ref"},
    {199, 177, 1, "Ref. Limit:", ITEXT, 1, 0, 1, Leftside, false, "Ref. Limit"},
    {1, 177, 3, "MustHave:", FTEXT, 1, 0, 1, Title, true, "MustHave"},
    {103, 177, 3, "Pdecide:", FTEXT, 1, 0, 1, Leftside, true, "Pdecide"},
    {103, 187, 2, "Prio. Sup:", FTEXT, 1, 0, 2, Leftside, true, "Prio. Sup"},
};

// The variable a field shows, in the observation a.
void* field_var(fieldid f, Obs* a)
{
    switch (f) {
    case datafile: return a->fname;
    case observer: return a->oname;
    case titlefld: return &a->title;
    case RAfield: return &a->ra;
    case DECfield: return &a->dec;
    case slitpaf: return &a->angle;
    case hafield: return &a->ha;
    case ordfield: return &a->order;
    case cwfield: return &a->cw;
    case blupbfld: return &a->pb.blue;
    case redpbfld: return &a->pb.red;
    case bludbfld: return &a->pb2.blue;
    case reddbfld: return &a->pb2.red;
    case swidfield: return &a->default_slit.width;
    case slafield: return &a->default_slit.alen;
    case slbfield: return &a->default_slit.blen;
    case dcafield: return &a->dca;
    case dcbfield: return &a->dcb;
    case ovlfield: return &a->minsep;
    case rwidfield: return &a->reference_slit.width;
    case robfield: return &a->reuseob;
    case rrefield: return &a->reuserf;
    case rsefield: return &a->reflimit;
    case mhpfield: return &a->Pmusthave;
    case pdfield: return &a->Pdecide;
    case xpfield: return &a->apri;
    default: return nullptr;
    }
}

// Bytes of a TEXT variable, its terminator included.
size_t text_size(fieldid f)
{
    return f == datafile ? sizeof(Obs::fname) : f == observer ? sizeof(Obs::oname) : 0;
}

struct buttondef {
    int x, y, width;
    const char* label;
    aligntype align;
    GWX_Callback cb;
};

const buttondef BUTTONTAB[BUTTONS] = {
    {159, 155, 2, "Extend Slits", Leftside, ToggleButton},
    {159, 187, 2, "Dif. Ref. ", Leftside, ToggleButton},
    {159, 95, 2, "N & S mode", Leftside, ToggleButton},
    {1, 208, 1, "Object Files", Leftside, handle_button},
    {103, 1, 0, "Korvath", Leftside, handle_active},
    {239, 1, 1, "Exit", Rightside, handle_button},
};

struct menudef {
    int x, y, width;
    const char* label;
    mnutype type;
    aligntype align;
    GWX_Callback cb;
    bool image;
};

const menudef MENUTAB[MENUS] = {
    {1, 1, 10, "File", M_ADROP, Leftside, handle_iqmenu, true},
    {87, 1, 8, "Options", M_ADROP, Rightside, handle_optmenu, true},
    {159, 42, 8, "Equinox:", M_POP, Leftside, nullptr, true},
    {79, 85, 5, "Obs. Date:", M_APOP, Rightside, handle_datemnu, true},
    {87, 85, 5, " ", M_APOP, Title, handle_datemnu, true},
    {118, 85, 3, " ", M_APOP, Title, handle_datemnu, true},
    {1, 105, 15, "Instrument:", M_POP, Title, nullptr, false},
    {159, 105, 12, "Disperser:", M_POP, Leftside, nullptr, false},
    {1, 115, 0, "Filter:", M_POP, Title, nullptr, false},
    {1, 155, 5, "Shape:", M_POP, Title, nullptr, false},
    {211, 125, 9, "Ex.Ord:", M_POP, Rightside, nullptr, false},
    {1, 187, 6, "Gaps:", M_POP, Title, nullptr, false},
};

const filtelem filters[] = {
    {"Clear", {3500, 9700}}, {"Blu", {3700, 4900}},   {"Vis", {4900, 6050}},
    {"Red", {5600, 7600}},   {"I-Red", {7150, 8850}}, {"W-Blu", {4800, 7900}},
    {"W-Red", {6330, 9650}}, {"N.B.", {8100, 8260}},  {"", {0, 0}},
};

const char* const FILE_ENTRIES[] = {"  Save", " Save As", "", " SavExit", "Quit nosav", "  Exit"};
constexpr int SEPARATOR = 256;
const char* const EQ_ENTRIES[] = {"1950", "2000", "today", "set"};
const char* const SHAPE_ENTRIES[] = {"Slit", "Hole", "Box"};
const char* const EXO_ENTRIES[] = {" - Off -", "Reference", " - All -"};
const char* const MONTHS[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const int MONTH_DAYS[] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr int YEARS_BEFORE = 2, YEARS_AFTER = 3;  // the year menu around this year
constexpr int SOON_DAYS = 21, NEAR_DAYS = 42;
constexpr double NS_BIAS = 90;   // degrees of the N & S rotation
constexpr double PA_OFFSET = 90;  // degrees the slit-angle field adds to the position angle
constexpr double MJD_DAY_START = 2400000 + 0.6666666666667;  // the date turns at 4 h UT
constexpr double EQ_HIGH = 3000, EQ_LOW = 1000;

bool window_open() { return dw.mwin.disp != nullptr; }
Obs* obs() { return dw.Gob ? dw.Gob->obs : nullptr; }
void mark()
{
    if (dw.Gob) dw.Gob->changed = 1;
}

// ---- Making widgets

template <class N>
void free_ring(N*& ring)
{
    N* p = ring;
    while (p) {
        N* next = p->next == ring ? nullptr : p->next;
        free(p);
        p = next;
    }
    ring = nullptr;
}

void make_field(fieldid f, Obs* a)
{
    if (run.IMAGUI && !FIELDTAB[f].image) return;
    bind_field(&dw.winlist, &dw.fld[f], field_var(f, a));
}

void make_menu(menuid m)
{
    mnublock* b = &dw.mnu[m];
    if (run.IMAGUI && !MENUTAB[m].image) return;
    if (window_open()) {
        MakeMenu(&dw.mnulist, b);
        return;
    }
    Menu* u = b->mu;
    u->type = b->type == M_DROP || b->type == M_ADROP ? 0 : 1;
    u->mode = b->type == M_ADROP || b->type == M_APOP ? 0x10 : 0;
    gwx_copy(u->unknown, sizeof u->unknown, "?");
    dw.mnulist = mladd(dw.mnulist, b);
}

unsigned long pixel(gwx_colour c) { return gwx_app ? GWX_ColourPixel(c) : 0; }

void make_toggle(buttonid t, int* var, gwx_colour colour)
{
    butblock* b = &dw.but[t];
    if (run.IMAGUI) return;
    if (window_open()) {
        MakeDButton(&dw.butlist, b, var, pixel(colour));
        return;
    }
    b->data = var;
    b->bu->status = var ? *var : 0;
    dw.butlist = bladd(dw.butlist, b);
}

void make_button(buttonid t)
{
    butblock* b = &dw.but[t];
    if (window_open()) {
        MakeButton(&dw.butlist, b);
        return;
    }
    dw.butlist = bladd(dw.butlist, b);
}

Menu* menu(menuid m) { return &dw.mu[m]; }

void add_entries(menuid m, const char* const* texts, int count)
{
    for (int i = 0; i < count; ++i) GWX_AddMenuEntry(menu(m), texts[i], 0);
}

// The dash entry of a number menu, cut to the menu's width, then first to last
// left-justified to that width.
void MakeNumMenu(menuid m, int first, int last)
{
    make_menu(m);
    int width = dw.mnu[m].width;
    if (m == yearfield) dw.baseyear = first - 1;
    GWX_AddMenuEntry(menu(m), std::string("- - - - -").substr(0, width).c_str(), 0);
    for (int i = first; i <= last; ++i) GWX_AddMenuEntry(menu(m), strfmt("%-*d", width, i).c_str(), 0);
    menu(m)->sel = 0;
}

void MakeMonthMenu(menuid m)
{
    make_menu(m);
    GWX_AddMenuEntry(menu(m), "- -", 0);
    add_entries(m, MONTHS, 12);
    menu(m)->sel = 0;
}

// The filter menu is as wide as its longest name; a passband not given takes the
// first filter's.
void MakeFiltmenu(Obs* a)
{
    int n = 0, widest = 0;
    for (; filters[n].name[0] && n < static_cast<int>(sizeof dw.filtents / sizeof *dw.filtents) - 1; ++n) {
        IMenuEntry& e = dw.filtents[n];
        e = IMenuEntry{};
        // A filter name longer than a menu row is cut to the row.
        snprintf(e.name, sizeof e.name, "%.*s", static_cast<int>(sizeof e.name - 1), filters[n].name);
        snprintf(e.text, sizeof e.text, "%.*s", static_cast<int>(sizeof e.text - 1), filters[n].name);
        widest = std::max(widest, static_cast<int>(strlen(filters[n].name)));
    }
    dw.filtents[n] = IMenuEntry{};
    dw.mnu[filtfield].width = widest;
    if (a->pb.blue == 0) a->pb.blue = filters[0].pb.blue;
    if (a->pb.red == 0) a->pb.red = filters[0].pb.red;
    make_menu(filtfield);
    FillMenu(menu(filtfield), dw.filtents, 0);
}

int month_days(int year, int month)
{
    if (month < 0 || month > 12) return 0;
    return month == 2 && year % 4 == 0 ? 29 : MONTH_DAYS[month];
}

void make_equinox_menu(const Obs* a)
{
    make_menu(eqfield);
    add_entries(eqfield, EQ_ENTRIES, 4);
    int sel = a->equinox == 1950 ? EQ_1950 : a->equinox == 2000 ? EQ_2000 : EQ_SET;
    if (sel == EQ_SET) gwx_copy(menu(eqfield)->entry[EQ_SET].text, sizeof menu(eqfield)->entry[EQ_SET].text,
                                strfmt("%.2f", a->equinox).c_str());
    menu(eqfield)->sel = sel;
}

// The number a typed text holds, when the whole text (blanks around it aside) scans
// as one finite number: "1.2.3" is no 1.2.
bool typed_number(const char* text, double* v)
{
    char* end;
    *v = strtod(text, &end);
    return end != text && end[strspn(end, " \t")] == '\0' && std::isfinite(*v);
}

bool blank(const char* text) { return text[strspn(text, " \t")] == '\0'; }

// A sexagesimal text scans when each of its fields (between colons, blanks and
// tabs, each after its '-' signs) is a finite number.
bool sexagesimal(const char* text)
{
    bool any = false;
    for (const char* p = text + strspn(text, ": \t-"); *p; p += strspn(p, ": \t-")) {
        size_t n = strcspn(p, ": \t");
        std::string field(p, n);
        char* end;
        double v = strtod(field.c_str(), &end);
        if (*end || !std::isfinite(v)) return false;
        any = true;
        p += n;
    }
    return any;
}

// The value typed into a number field, in the units it shows (an ITEXT field's
// integer part). False for text that does not scan.
bool typed_value(const winblock* b, const char* text, double* v)
{
    if (b->type == DMS) {
        *v = pdecode(text);
        return sexagesimal(text) && std::isfinite(*v);
    }
    if (!typed_number(text, v)) return false;
    if (b->type == ITEXT) *v = std::trunc(*v);
    return true;
}

// The fields whose values the observation reader and the generator bound (a field
// of the IFU locator when `ifu`), in the units the fields show, those the reader
// bounds from its own table; `above` leaves out the lower bound itself; `shifted`
// bounds the value stored, so the range moves with the field's display offset;
// values below `none` (when finite) are taken too; `hole` (when finite) is a value
// within the range that the file cannot hold; `of_obs` gives the bounds of the
// observation shown, in place of `r`.
struct bound {
    int f;
    bool ifu;
    value_bound r;
    bool above = false;
    bool shifted = false;
    double none = NAN;
    double hole = NAN;
    value_bound (*of_obs)(Obs*) = nullptr;
};

// The orders the reader takes with the observation's disperser.
value_bound order_range(Obs* a)
{
    return order_bounds(a ? a->Disperser : nullptr);
}

const bound BOUNDS[] = {
    {RAfield, false, OBS_BOUNDS[B_RA]},
    {DECfield, false, OBS_BOUNDS[B_DEC]},
    {URAfield, true, OBS_BOUNDS[B_RA]},
    {UDECfield, true, OBS_BOUNDS[B_DEC]},
    {slitpaf, false, {-PA_TURN, PA_TURN, " degrees"}, false, true},
    // The writer turns any hour angle below -24 into -25, the "none" of the file.
    {hafield, false, {-HA_HOURS, HA_HOURS, " hours"}, false, false, HA_NONE},
    // What the disperser can have, either way; an order of 0 reads back as the first.
    {ordfield, false, {}, false, false, NAN, 0, order_range},
    {swidfield, false, {0, SLIT_MAX, " arcsec"}, true},
    {slafield, false, {0, SLIT_MAX, " arcsec"}},
    {slbfield, false, {0, SLIT_MAX, " arcsec"}},
    {rwidfield, false, {0, SLIT_MAX, " arcsec"}, true},
    {ovlfield, false, {}, false, false, NAN, NAN, overlap_bound},
    {robfield, false, OBS_BOUNDS[B_REPOBJ]},
    {rrefield, false, OBS_BOUNDS[B_REPREF]},
};

bool is_ifu(const winblock* b) { return b >= dw.ifld && b < dw.ifld + IFUFIELDS; }

// The name a number field goes by in what is said of it.
std::string field_name(const winblock* b)
{
    if (is_ifu(b)) return std::string("IFU ") + b->label;
    const char* name = b >= dw.fld && b < dw.fld + FIELDS ? FIELDTAB[b - dw.fld].name : nullptr;
    return name ? name : b->label;
}

bool number_field(const winblock* b) { return b->type == ITEXT || b->type == FTEXT || b->type == DMS; }

// The passband and the detector range, each a blue and a red field.
const fieldid PASSBANDS[2][2] = {{blupbfld, redpbfld}, {bludbfld, reddbfld}};

// The value field f holds once it is taken: the number typed and waiting in it,
// else its own.
double pending(fieldid f)
{
    double v;
    const char* typed = GWX_TypedText(dw.fld[f].ew);
    if (typed && !blank(typed) && typed_value(&dw.fld[f], typed, &v)) return v;
    Obs* a = obs();
    return a ? *static_cast<double*>(field_var(f, a)) : NAN;
}

// What a wavelength v typed into the field of block b leaves with no width, as the
// reader refuses it in the file's WLIMIT and DLIMIT lines: "the passband", "the
// detector range" (which follows the passband's edges), or null.
const char* no_width(const winblock* b, double v)
{
    for (int p = 0; p < 2; ++p)
        for (int edge = 0; edge < 2; ++edge) {
            if (b != &dw.fld[PASSBANDS[p][edge]]) continue;
            if (written_alike(v, pending(PASSBANDS[p][1 - edge]))) return p ? "the detector range" : "the passband";
            if (p == 0 && written_alike(v, pending(PASSBANDS[1][1 - edge]))) return "the detector range";
        }
    return nullptr;
}

// Why the field of block b does not take the text typed: no number, or one out of
// the field's bounds (named with its range); "" when it takes it.
std::string refusal(const winblock* b, const char* text)
{
    double v;
    const std::string name = field_name(b);
    if (!typed_value(b, text, &v)) return strfmt("%s \"%s\" is no number.", name.c_str(), text);
    for (const bound& r : BOUNDS) {
        if (b != (r.ifu ? &dw.ifld[r.f] : &dw.fld[r.f])) continue;
        const double shift = r.shifted ? b->offset : 0;
        const value_bound k = r.of_obs ? r.of_obs(obs()) : r.r;
        const value_bound w = {k.lo + shift, k.hi + shift, k.unit, k.why};
        if ((((r.above ? v > w.lo : v >= w.lo) && v <= w.hi) && v != r.hole) || v < r.none) break;
        std::string range = r.above ? strfmt("more than %g, at most %g%s", w.lo, w.hi, w.unit) : range_text(w);
        if (std::isfinite(r.none)) range += strfmt(", or below %g for none", r.none);
        if (std::isfinite(r.hole)) range += strfmt(", but not %g", r.hole);
        return strfmt("%s \"%s\" is refused: the field takes %s.", name.c_str(), text, range.c_str());
    }
    const char* flat = no_width(b, v);
    return flat ? strfmt("%s \"%s\" is refused: %s would have no width.", name.c_str(), text, flat) : "";
}

// A text refused, said on standard output and, while the window is open and ask is
// set, in the "Refused Value" box.
void tell_refusal(const std::string& why, bool ask)
{
    printf(" ** %s\n", why.c_str());
    if (ask && window_open()) GWX_MessageBox("Refused Value", why.c_str());
}

// The name field keeps what the file-name rule of the observation file keeps of
// the text, and says so when that is less.
std::string file_name(const winblock* b, const char* text)
{
    std::string name = fname_of(text);
    if (name != text) {
        std::string label = b->label;
        label.erase(label.find_last_not_of(": ") + 1);
        printf(" ** %s \"%s\" is no plain file name; \"%s\" is used.\n", label.c_str(), text, name.c_str());
    }
    return name;
}

// Stores a field's text into its variable; true when the variable changed. A
// text variable takes at most what it holds; a number that is not one, or one out
// of its field's bounds, leaves the variable as it was (the field then shows it
// again) and is said.
bool store_text(winblock* b, const char* text)
{
    if (!b->data) return false;
    switch (b->type) {
    case TEXT: {
        fieldid f = b == &dw.fld[datafile] ? datafile : observer;
        size_t n = std::min(static_cast<size_t>(std::max(b->width, 0)), text_size(f) - 1);
        char* var = static_cast<char*>(b->data);
        const std::string held(var, strnlen(var, n));
        if (std::string(text, strnlen(text, n)) == held) return false;
        // A name typed keeps what the file-name rule keeps; one loaded stays as it is.
        std::string typed = f == datafile ? file_name(b, text) : text;
        std::string t(typed, 0, strnlen(typed.c_str(), n));
        snprintf(var, n + 1, "%s", t.c_str());
        return t != held;
    }
    case DTEXT: {
        char** var = static_cast<char**>(b->data);
        std::string t(text);
        if (*var ? t == *var : t.empty()) return false;
        free(*var);
        *var = t.empty() ? nullptr : dynamstr(t.c_str());
        return true;
    }
    case ITEXT:
    case FTEXT:
    case DMS: {
        const std::string why = refusal(b, text);
        if (!why.empty()) {
            tell_refusal(why, true);
            return true;
        }
        double v;
        typed_value(b, text, &v);
        if (b->type == ITEXT) {
            v *= b->scale;
            *static_cast<int*>(b->data) = static_cast<int>(std::clamp(v, double(INT_MIN), double(INT_MAX)));
        } else {
            double x = b->type == FTEXT ? b->scale * (v - b->offset) : v * b->scale;
            if (std::isfinite(x)) *static_cast<double*>(b->data) = x;
        }
        return true;
    }
    default:
        return false;
    }
}

// The N & S state of an observation: the flag, the slit angle's display offset
// and the gap state's N & S bit follow its rotation.
void ns_state(Obs* a)
{
    dw.nrbiask = fabs(a->nrbias) > NSBIAS_MIN;
    dw.fld[slitpaf].offset = PA_OFFSET - (dw.nrbiask ? a->nrbias * R2D : 0);
    if (dw.nrbiask) a->Dstat |= DS_ALT;
}

// The image test mode's labels, widths and values, before anything is made.
void image_mode(Obs* a, element* gs)
{
    snprintf(dw.fld[datafile].label, sizeof dw.fld[datafile].label, "Object Name:");
    snprintf(dw.fld[titlefld].label, sizeof dw.fld[titlefld].label, "Obscat file:");
    dw.fld[titlefld].width = 20;
    if (!a->title || !*a->title) {
        free(a->title);
        a->title = dynamstr("observing.cat");
    }
    a->ra = HALFPI;
    a->dec = 0;
    a->Instr_mt = find_element(gs, "VORAN_short");
    menu(instfield)->sel = INST_Vsc;
    snprintf(dw.but[actfield].label, sizeof dw.but[actfield].label, "Obscat");
}

// The place, size, label and window of a block from its row of the tables.
template <class B, class D>
void place_block(B& b, const D& d)
{
    b.xloc = d.x;
    b.yloc = d.y;
    b.width = d.width;
    b.height = HEIGHT;
    snprintf(b.label, sizeof b.label, "%s", d.label);
    b.mwin = &dw.mwin;
    b.align = d.align;
}

}  // namespace

// ---- State and tables

void reset_dwindow()
{
    release_widgets();
    dw = dwindow{};
    for (int i = 0; i < FIELDS; ++i) {
        const fielddef& d = FIELDTAB[i];
        winblock& b = dw.fld[i];
        place_block(b, d);
        b.type = d.type;
        b.scale = d.scale;
        b.offset = d.offset;
        b.dp = d.dp;
        b.ew = &dw.ew[i];
        b.callback = TextBack;
        b.updater = TextUpdate;
    }
    for (int i = 0; i < BUTTONS; ++i) {
        place_block(dw.but[i], BUTTONTAB[i]);
        dw.but[i].bu = &dw.bu[i];
        dw.but[i].callback = BUTTONTAB[i].cb;
    }
    for (int i = 0; i < MENUS; ++i) {
        place_block(dw.mnu[i], MENUTAB[i]);
        dw.mnu[i].type = MENUTAB[i].type;
        dw.mnu[i].mu = &dw.mu[i];
        dw.mnu[i].callback = MENUTAB[i].cb;
    }
    dw.mnu[yearfield].data = &dw.yr;
    dw.mnu[monthfield].data = &dw.mo;
    dw.mnu[dayfield].data = &dw.dy;
}

void release_widgets()
{
    free_ring(dw.winlist);
    free_ring(dw.IFUwinlist);
    free_ring(dw.butlist);
    free_ring(dw.mnulist);
}

void bind_field(wble** ring, winblock* b, void* var)
{
    if (b->mwin && b->mwin->disp) {
        AutoEditWin(ring, b, var);
        return;
    }
    b->data = var;
    EditWindow* e = b->ew;
    gwx_copy(e->text, sizeof e->text, gwx_FieldText(b, 0).c_str());
    e->cpos = static_cast<int>(strlen(e->text));
    e->mode = gwx_FieldMode(b->type) | 0x10;
    *ring = wladd(*ring, b);
}

void free_fields(wble** ring) { free_ring(*ring); }

int order_width(element* gs)
{
    constexpr int NARROWEST = 2, WIDEST = 8;  // "-9"; the row beside the section's label
    int w = NARROWEST;
    element* e = gs;
    do {
        const value_bound b = order_bounds(e);
        if (e && b.hi < INT_MAX) w = std::max(w, static_cast<int>(strfmt("%.0f", b.lo).size()));
        e = e ? e->next : nullptr;
    } while (e && e != gs);
    return std::min(w, WIDEST);
}

void make_widgets(Obf* f, int today)
{
    Obs* a = f->obs;
    dw.Gob = f;
    dw.cmjd = today ? today : static_cast<int>(jdnow() - MJD_DAY_START);
    dw.cepoch = get_epoch(0);
    if (run.IMAGUI) image_mode(a, f->gs);
    int year;
    date4mjd(dw.cmjd, &year, nullptr, nullptr);

    make_menu(iqfield);
    if (run.IMAGUI) {
        add_entries(iqfield, FILE_ENTRIES + 5, 1);
    } else {
        add_entries(iqfield, FILE_ENTRIES, 6);
        menu(iqfield)->entry[2].flag = SEPARATOR;
    }
    make_menu(OPTfield);
    GWX_AddMenuEntry(menu(OPTfield), "Skywin", Skyrun.skywin_active ? 0x80 : 0);
    dw.IFU_active = a->IFUmode != 0;
    GWX_AddMenuEntry(menu(OPTfield), " IFU ", dw.IFU_active ? 0x80 : 0);
    make_button(actfield);
    if (strncmp(run.myname, TESTNAME, strlen(TESTNAME)) == 0) make_button(killfld);
    for (fieldid i : {datafile, observer, titlefld, RAfield, DECfield}) make_field(i, a);
    init_gcenter();
    make_equinox_menu(a);
    for (fieldid i : {slitpaf, hafield}) make_field(i, a);
    make_menu(instfield);
    make_menu(dispfield);
    if (!run.IMAGUI) MakeFiltmenu(a);
    for (fieldid i : {cwfield, blupbfld, redpbfld}) make_field(i, a);
    MakeNumMenu(yearfield, year - YEARS_BEFORE, year + YEARS_AFTER);
    MakeMonthMenu(monthfield);
    MakeNumMenu(dayfield, 1, 31);
    setup_dates();
    // An order shown whole, whichever disperser of the optics the observation takes.
    dw.fld[ordfield].width = order_width(f->gs);
    for (fieldid i : {bludbfld, reddbfld, ordfield, swidfield, slafield, slbfield, dcafield, dcbfield, ovlfield})
        make_field(i, a);
    make_toggle(slxfld, &a->slext, GWX_RED);
    make_toggle(drefld, &a->dref, GWX_RED);
    make_menu(ssfield);
    add_entries(ssfield, SHAPE_ENTRIES, 3);
    make_menu(exordfld);
    add_entries(exordfld, EXO_ENTRIES, 3);
    if (!run.IMAGUI) make_button(objlfld);
    for (fieldid i : {rwidfield, robfield, rrefield, rsefield, mhpfield, pdfield, xpfield}) make_field(i, a);
    if (dodebug > 0) {
        printf(" Warn rotator %.2f %.2f\n", rs.RotLim2, rs.RotLim1);
        if (rs.RotLim1 < -rs.VORANlimit) printf(" Warn VORAN angle > %.2f\n", rs.VORANrot + rs.VORANlimit);
    }
    if (!run.IMAGUI) ns_state(a);
    make_toggle(nsrfld, &dw.nrbiask, GWX_GREY);
    make_menu(gapfield);
    if (!run.IMAGUI) start_rules();
    refresh_field(slitpaf);
    solpos(cur.mjd, a);
    f->changed = 0;
}

// ---- Widget records

bool enabled(const EditWindow* e) { return !(e->flag & W_OFF); }
bool enabled(const Button* b) { return !(b->flag & W_OFF); }
bool enabled(const Menu* u) { return u->flag == 0 || u->flag == 2; }

namespace {

// A widget with a window is switched through the toolkit, one without in its record.
template <class W>
void turn(W* w, bool on, void (*enable)(W*), void (*disable)(W*, int))
{
    if (enabled(w) == on) return;
    if (!w->disp) w->flag = on ? 0 : W_OFF;
    else if (on) enable(w);
    else disable(w, W_OFF);
}

}  // namespace

void set_enabled(fieldid f, bool on) { turn(dw.fld[f].ew, on, GWX_EnableEditWindow, GWX_DisableEditWindow); }
void set_enabled(buttonid b, bool on) { turn(dw.but[b].bu, on, GWX_EnableButton, GWX_DisableButton); }
void set_enabled(menuid m, bool on) { turn(menu(m), on, GWX_EnableMenu, GWX_DisableMenu); }

void select_entry(menuid m, int entry)
{
    menu(m)->sel = entry;
    GWX_UpdateMenu(menu(m));
}

void set_field(fieldid f, double value)
{
    if (Obs* a = obs()) {
        void* var = field_var(f, a);
        if (dw.fld[f].type == ITEXT) *static_cast<int*>(var) = static_cast<int>(value);
        else *static_cast<double*>(var) = value;
    }
    refresh_field(f);
}

int refresh_field(fieldid f) { return HandleTextWindow(dw.winlist, dw.fld[f].ew); }

std::string field_text(fieldid f) { return dw.fld[f].ew->text; }

// ---- Field and toggle callbacks

void TextBack(void* editwindow)
{
    EditWindow* e = static_cast<EditWindow*>(editwindow);
    wble* ring = dw.winlist;
    winblock* b = BlockOfWin(ring, e);
    if (!b) b = BlockOfWin(ring = dw.IFUwinlist, e);
    if (!b) return;
    // A number field emptied reads as 0, as its text is read; the field refuses that
    // where 0 is out of its range.
    if (store_text(b, number_field(b) && blank(e->text) ? "0" : e->text)) mark();
    if (HandleTextWindow(ring, e)) mark();
}

int TextUpdate(winblock* b)
{
    Obs* a = obs();
    if (a && (b == &dw.ifld[URAfield] || b == &dw.ifld[UDECfield])) {
        // The Dec. field's updater reruns the rotator prediction.
        IFUfindcenter(a);
        refresh_field(RAfield);
        refresh_field(DECfield);
        return 0;
    }
    if (!a || b < dw.fld || b >= dw.fld + FIELDS) return 0;
    // In IFU mode CENTER and OFFCENTER agree whatever moves the centre or the angle.
    if (b == &dw.fld[RAfield] || b == &dw.fld[DECfield]) IFU_follow(a, false);
    if (b == &dw.fld[slitpaf]) IFU_follow(a, true);
    switch (b - dw.fld) {
    case DECfield:
    case slitpaf:
        predict(a);
        dw.warnflag = 1;
        break;
    case RAfield:
        dw.warnflag = 1;
        break;
    case dcafield:
    case dcbfield:
        set_enabled(slxfld, a->dca == 0 && a->dcb == 0);
        break;
    case blupbfld:
        a->pb2.blue = a->pb.blue;
        return refresh_field(bludbfld);
    case redpbfld:
        a->pb2.red = a->pb.red;
        return refresh_field(reddbfld);
    default:
        break;
    }
    return 0;
}

void ToggleButton(void* button)
{
    Button* u = static_cast<Button*>(button);
    butblock* b = BlockOfBut(dw.butlist, u);
    Obs* a = obs();
    if (!b || !a) return;
    u->status = !u->status;
    mark();
    if (b->data) *b->data = u->status;
    if (b == &dw.but[nsrfld]) {
        a->nrbias = u->status ? NS_BIAS * D2R : 0;
        dw.fld[slitpaf].offset = PA_OFFSET - a->nrbias * R2D;
        refresh_field(slitpaf);
    } else if (b == &dw.but[drefld]) {
        set_enabled(hafield, u->status);
    }
    GWX_ReleaseButton(u);
}

namespace {

// The number fields of a window: its ring and blocks.
struct fieldrun {
    wble* ring;
    winblock* first;
    winblock* end;
};

// Takes over the numbers typed without Return into the fields of the runs, as
// Return takes them, when every field takes its own; an emptied field is abandoned
// as Escape abandons it. A text a field refuses is said (in a box, with ask, while
// the window is open) and every typed text is left in its field.
taken take_numbers(std::initializer_list<fieldrun> runs, bool ask)
{
    std::vector<std::string> refused;
    for (const fieldrun& r : runs)
        for (winblock* b = r.first; b != r.end; ++b) {
            const char* typed = BlockOfWin(r.ring, b->ew) ? GWX_TypedText(b->ew) : nullptr;
            if (!typed) continue;
            if (blank(typed)) GWX_AbandonEditWindow(b->ew);
            else if (std::string why = refusal(b, typed); !why.empty()) refused.push_back(why);
        }
    for (const std::string& why : refused) tell_refusal(why, ask);
    if (!refused.empty()) return TAKE_REFUSED;
    taken t = TAKE_SAME;
    for (const fieldrun& r : runs)
        for (winblock* b = r.first; b != r.end; ++b)
            if (BlockOfWin(r.ring, b->ew) && GWX_CommitEditWindow(b->ew)) {
                TextBack(b->ew);
                t = TAKE_EDITED;
            }
    return t;
}

}  // namespace

taken take_texts(bool ask)
{
    taken t = take_numbers(
        {{dw.winlist, dw.fld, dw.fld + FIELDS}, {dw.IFUwinlist, dw.ifld, dw.ifld + IFUFIELDS}}, ask);
    if (t == TAKE_REFUSED) return t;
    for (fieldid f : {datafile, observer, titlefld})
        if (BlockOfWin(dw.winlist, dw.fld[f].ew) && store_text(&dw.fld[f], dw.fld[f].ew->text)) t = TAKE_EDITED;
    // The name field shows the name it keeps.
    const winblock& name = dw.fld[datafile];
    if (BlockOfWin(dw.winlist, name.ew) && name.data && field_text(datafile) != static_cast<char*>(name.data))
        refresh_field(datafile);
    return t;
}

taken take_ifu_texts() { return take_numbers({{dw.IFUwinlist, dw.ifld, dw.ifld + IFUFIELDS}}, true); }

// ---- Menus

int Mselectn(const char* name, const IMenuEntry* table)
{
    if (!name || !table) return 0;
    for (auto same : {strcmp, strcasecmp})
        for (int i = 0; table[i].name[0]; ++i)
            if (table[i].flag == 0 && same(table[i].name, name) == 0) return i;
    return 0;
}

float get_cp(float pa) { return 180 - pa; }

bool equinox_of(double answer, double* equinox)
{
    if (!std::isfinite(answer)) return false;
    double v = fabs(answer);
    // What stepping down by 3000 while above 3000 leaves, in one exact step
    // (fmod is exact for any finite value; a quotient is not).
    if (v > EQ_HIGH) {
        v = std::fmod(v, EQ_HIGH);
        if (v == 0) v = EQ_HIGH;
    }
    if (v < EQ_LOW) v += EQ_LOW;
    *equinox = v;
    return true;
}

void equinox_choose(int c, const double* answer)
{
    Obs* a = obs();
    Menu* u = menu(eqfield);
    if (!a || c < 0 || c > EQ_SET || (c == u->sel && c != EQ_SET)) return;
    double e = a->equinox;
    if (c == EQ_1950) e = 1950;
    if (c == EQ_2000) e = 2000;
    if (c == EQ_TODAY) e = get_epoch(0);
    if (c == EQ_SET) {
        if (answer) equinox_of(*answer, &e);
        gwx_copy(u->entry[EQ_SET].text, sizeof u->entry[EQ_SET].text, strfmt("%.2f", e).c_str());
        GWX_SendExpose_Ext(dw.mwin.disp, dw.mwin.win);
    }
    select_entry(eqfield, c);
    if (e != a->equinox) {
        a->equinox = e;
        cur.wepoch = e;
        mark();
        dw.warnflag = 1;
    }
}

void handle_eqmenu()
{
    int c = GWX_HandleMenu(menu(eqfield));
    if (c != EQ_SET || !obs()) {
        equinox_choose(c, nullptr);
        return;
    }
    char value[128];
    snprintf(value, sizeof value, "%.2f", obs()->equinox);
    double v;
    bool answered = GWX_ParameterBox("Equinox", value, sizeof value) && typed_number(value, &v);
    equinox_choose(c, answered ? &v : nullptr);
}

void handle_optmenu(void* m) { option_choose(static_cast<Menu*>(m)->sel); }

void option_choose(int c)
{
    Menu* u = menu(OPTfield);
    if (c < 0) return;
    if (c == OPT_SKYWIN) {
        Skyrun.skywin_active = !(u->entry[c].flag & 0x80);
        GWX_CheckMenu(u, c, Skyrun.skywin_active);
    } else if (c == OPT_IFU) {
        // The entry stands for the IFU mode, which the locator's close leaves on: one
        // choice leaves the mode (the file is saved whole again), one enters it.
        Obs* a = obs();
        const bool in = a ? a->IFUmode != 0 : dw.IFU_active != 0;
        // What is typed in the locator is taken before it goes, as at its close; a
        // text it refuses keeps it, and the mode.
        if (in && take_ifu_texts() == TAKE_REFUSED) {
            GWX_CheckMenu(u, c, 1);
            return;
        }
        dw.IFU_active = !in;
        if (a && in) a->IFUmode = 0;
        if (a && !in) IFU_enter(a);
        GWX_CheckMenu(u, c, !in);
        mark();
    } else {
        printf(" ?? How did I get here? (Option %d)\n", c);
    }
}

void handle_datemnu(void* m)
{
    Menu* u = static_cast<Menu*>(m);
    if (u == menu(yearfield)) dw.yr = u->sel > 0 ? dw.baseyear + u->sel : 0;
    else if (u == menu(monthfield)) dw.mo = u->sel;
    else if (u == menu(dayfield)) dw.dy = u->sel;
    else {
        printf(" ??*? Unknown date menu!\n");
        return;
    }
    // A day beyond the month's end would roll into the next month.
    dw.dy = std::min(dw.dy, month_days(dw.yr, dw.mo));
    int mjd = dw.yr < 1 || dw.mo < 1 || dw.dy < 1 ? 0 : static_cast<int>(mjdate(dw.yr, dw.mo, dw.dy));
    if (mjd != cur.mjd) {
        cur.mjd = mjd;
        mark();
        dw.warnflag = 1;
    }
    setup_dates();
    GWX_UpdateMenu(u);
}

datecolour date_colour(int mjd, int today)
{
    if (mjd <= 0) return DATE_NONE;
    return mjd - today < SOON_DAYS ? DATE_SOON : mjd - today < NEAR_DAYS ? DATE_NEAR : DATE_LATER;
}

void setup_dates()
{
    if (cur.mjd > 0) date4mjd(cur.mjd, &dw.yr, &dw.mo, &dw.dy);
    int y = dw.yr - dw.baseyear;
    select_entry(yearfield, y > 0 && y < menu(yearfield)->n ? y : 0);
    select_entry(monthfield, dw.mo);
    Menu* d = menu(dayfield);
    d->n = std::min(month_days(dw.yr, dw.mo), static_cast<int>(sizeof d->entry / sizeof *d->entry) - 1) + 1;
    select_entry(dayfield, dw.dy);
    if (!gwx_app || !dw.cmjd) return;
    const gwx_colour colour[] = {GWX_BLACK, GWX_RED, GWX_YELLOW, GWX_GREEN};
    dw.mnu[yearfield].tcolor = GWX_ColourPixel(colour[date_colour(cur.mjd, dw.cmjd)]);
}

void filter_choose(int c)
{
    Obs* a = obs();
    Menu* u = menu(filtfield);
    if (!a || c < 0 || c == u->sel || c >= u->n) return;
    const passband& pb = filters[c].pb;
    set_field(blupbfld, pb.blue);
    set_field(redpbfld, pb.red);
    set_field(bludbfld, pb.blue);
    set_field(reddbfld, pb.red);
    a->pb2act = 0;
    mark();
    select_entry(filtfield, c);
}

void handle_filtmenu() { filter_choose(GWX_HandleMenu(menu(filtfield))); }
