// The instrument configuration rules: the rows of the instrument and disperser
// menus name optical elements, and choosing one sets the observation's
// instrument, front end, telescope, disperser and order and switches the widgets
// that make no sense for that configuration off (and back on).
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "core/constants.h"
#include "designer.h"
#include "optics/classify.h"
#include "optics/transform.h"
#include "rotator.h"

namespace {

// Rotator offset that inst_choose puts in rs.RotOff for the TELK rows; the other rows take
// rs.VORANrot.
constexpr double TELK_ROTOFF = -62.5;  // degrees
// Value of reflimit restored when the aperture row is left; entering it sets 0.
constexpr int REFLIMIT_ON = 99;        // alignment stars wanted outside the aperture mode
// Both slit half-lengths forced by check_jex for the J.E.X. disperser.
constexpr double JEX_LENGTH = 2.5;     // arcsec
// Half-length given to both sides when the shape goes back to a slit.
constexpr double SLIT_LENGTH = 5;      // arcsec, back to a slit
constexpr int FLAGGED = 16;
constexpr int DEBUG_DSTAT = 1;         // dlevel above this reports the gap state
// Gap states: off, gaps, gaps with nod-and-shuffle.
constexpr int DSTAT_GAPS = DS_GAPS | DS_LAYOUT;

// Each row gives the element name, the menu text, the order set in the order field (0 for the
// direct mirror), the disperser type and flags; the row with empty text ends the table, which
// disp_choose counts on.
const IMenuEntry disp_Vf4[] = {
    {" ", "-Select-", 0, 0, FLAGGED},
    {"VORAN_150A", "Grating 150", 1, DTYPE_grating, 0},
    {"VORAN_300A", "Grating 300", 1, DTYPE_grating, 0},
    {"VORAN_600A", "Grating 600", 1, DTYPE_grating, 0},
    {"VORAN_1200A", "Grat'g 1200", 1, DTYPE_grating, 0},
    {"JEX", " J.E.X.    ", 1, DTYPE_grating, 0},
    {"VORAN_direct", "Dir. Mirror", 0, DTYPE_grating, 0},
    {"", "", 0, 0, 0},
};
const IMenuEntry disp_Vf2[] = {
    {" ", "-Select-", 0, 0, FLAGGED},
    {"VORAN_grism_150", "Grism 150", 1, DTYPE_grism, 0},
    {"VORAN_grism_200", "Grism 200", 1, DTYPE_grism, 0},
    {"VORAN_grism_300", "Grism 300", 1, DTYPE_grism, 0},
    {"VORAN_grism_600", "Grism 600", 1, DTYPE_grism, 0},
    {"VORAN_grism_300R", "Grism 300R", 1, DTYPE_grism, 0},
    {"VORAN_grism_400", "Grism 400", 1, DTYPE_grism, 0},
    {"VORAN_direct_grism", "No Grism", 0, DTYPE_grism, 0},
    {"", "", 0, 0, 0},
};
const IMenuEntry disp_Telk[] = {
    {" ", "-Select-", 0, 0, FLAGGED},
    {"TELK3_Low", "Grism low", 1, DTYPE_grism, 0},
    {"TELK3_Med_blue", "Grism blu", 1, DTYPE_grism, 0},
    {"TELK3_Med_red", "Grism red", 1, DTYPE_grism, 0},
    {"TELK3_High_blue", "Grism high", 1, DTYPE_grism, 0},
    {"TELK3_VPHred", "VPH Red", 1, DTYPE_grism, 0},
    {"TELK3_VPHblue", "VPH Blue", 1, DTYPE_grism, 0},
    {"TELK3_VPHall", "VPH All", 1, DTYPE_grism, 0},
    {"TELK_direct_grism", "No Grism", 0, DTYPE_grism, 0},
    {"", "", 0, 0, 0},
};
const IMenuEntry disp_Zro[] = {
    {" ", "-Select-", 0, 0, FLAGGED},
    {"VORAN_direct", "Dir. Mirror", 0, DTYPE_grating, 0},
    {"", "", 0, 0, 0},
};
const IMenuEntry disp_Nul[] = {{"", "", 0, 0, 0}};

// The disperser table of each instrument row (not named dispindx, which is the
// optics' disperser class); the slicer on the long camera takes the long camera's.
const IMenuEntry* const disp_of_row[] = {disp_Nul, disp_Vf2, disp_Vf2, disp_Vf4, disp_Vf4, disp_Vf4,
                                      disp_Zro, disp_Telk, disp_Telk, disp_Telk, disp_Nul};

// Null when no observation is open; every rule below checks it before use.
Obs* obs() { return dw.Gob ? dw.Gob->obs : nullptr; }
element* ring() { return dw.Gob ? dw.Gob->gs : nullptr; }
Menu* menu(menuid m) { return &dw.mu[m]; }
void mark()
{
    // Marks the observation as holding unsaved edits.
    if (dw.Gob) dw.Gob->changed = 1;
}

bool slicer_row(int r) { return r == INST_Qss || r == INST_Qsl || r == INST_Qslx || r == INST_Qsal; }
bool telk_row(int r) { return r >= INST_Tc_nor && r <= INST_Tc_mac; }
bool jex_row(int r) { return r == INST_Vlc || r == INST_Qsl || r == INST_Qslx; }
// Rows outside the table count as DTYPE_unknown, which the callers treat as having no disperser.
int row_type(int r) { return r >= 0 && r < INST_dummy ? instme[r].type : DTYPE_unknown; }

void fill_dispmenu(int r, int sel)
{
    // dw.disptab is set first so that disp_choose reads the same table the menu was filled from.
    dw.disptab = disp_table(r);
    FillMenu(menu(dispfield), dw.disptab, sel);
    GWX_UpdateMenu(menu(dispfield));
}

// Element names that begin with a prefix, without regard to case.
bool named(const element* e, const char* prefix)
{
    // A null element or name matches nothing; "quill" matches an element named "QUILL".
    return e && e->name && strncasecmp(e->name, prefix, strlen(prefix)) == 0;
}

bool rectangle() { return obs() && obs()->default_slit.shape == RECTANGLE; }

// The slit's length and uncut fields, on or off.
void slit_fields(bool on)
{
    for (fieldid f : {slafield, slbfield, dcafield, dcbfield}) set_enabled(f, on);
}

// Slit extension off, its toggle with it.
void no_extension()
{
    // Needs an open observation: obs() is dereferenced without a check, so callers check first.
    obs()->slext = 0;
    dw.bu[slxfld].status = 0;
    set_enabled(slxfld, false);
}

// Any shape other than a square or rectangle shows as the hole entry.
int shape_entry(int shape) { return shape == SQUARE ? SHAPE_BOX : shape == RECTANGLE ? SHAPE_SLIT : SHAPE_HOLE; }

// Fields and menus that the aperture row has no use for, switched by disable4ap.
const fieldid APERTURE_FIELDS[] = {swidfield, slafield, slbfield, dcafield, dcbfield, blupbfld, redpbfld,
                                   bludbfld, reddbfld, ordfield, robfield, rrefield, rsefield, ovlfield,
                                   mhpfield, pdfield, xpfield};
const menuid APERTURE_MENUS[] = {exordfld, ssfield, filtfield, gapfield};

}  // namespace

// Rows follow the INST_ indices; the VORAN and QUILL rows of one camera name the same element and
// are told apart by the QUILL front end, as start_rules does.
const IMenuEntry instme[] = {
    {" ", "-Select-", 0, DTYPE_unknown, FLAGGED},
    {"VORAN_sc", "VORAN_f/2", 1, DTYPE_grism, 0},
    {"VORAN_sc", "QUILL_f/2", 1, DTYPE_grism, 0},
    {"VORAN_lc", "VORAN_f/4", 1, DTYPE_grating, 0},
    {"VORAN_lc", "QUILL_f/4", 1, DTYPE_grating, 0},
    {"VORAN_xlc", "QUILL MNS", 1, DTYPE_grating, 0},
    {"VORAN_gdl", "QUILL AP", 0, DTYPE_grating, 0},
    {"TELK3_NOR", "TELK", 1, DTYPE_grism, 0},
    {"TELK3_MIC", "TELK N&S Micro", 1, DTYPE_grism, 0},
    {"TELK3_MAC", "TELK N&S Macro", 1, DTYPE_grism, 0},
    {"", "", 0, DTYPE_unknown, 0},
};

const IMenuEntry* disp_table(int row)
{
    return row >= 0 && row <= INST_dummy ? disp_of_row[row] : disp_Nul;
}

void check_jex(int inst, int disp)
{
    Obs* a = obs();
    if (!a) return;
    if (jex_row(inst) && disp == DISP_JEX) {
        a->default_slit.shape = RECTANGLE;
        select_entry(ssfield, SHAPE_SLIT);
        // Each field is written only when its value differs from the forced one.
        for (auto [f, v, want] : {std::tuple{slafield, &a->default_slit.alen, JEX_LENGTH},
                                  {slbfield, &a->default_slit.blen, JEX_LENGTH},
                                  {dcafield, &a->dca, 0.0},
                                  {dcbfield, &a->dcb, 0.0}})
            if (*v != want) set_field(f, want);
        slit_fields(false);
        set_enabled(cwfield, false);
        set_enabled(ordfield, false);
        no_extension();
        a->ex_order = 0;
        select_entry(exordfld, EXO_OFF);
        set_enabled(exordfld, false);
        set_enabled(ssfield, false);
        return;
    }
    // The aperture row keeps the widgets as disable4ap left them.
    if (inst == INST_Qsal) return;
    set_enabled(ssfield, true);
    // The slit fields and the extension come back only for a rectangular slit.
    if (rectangle()) slit_fields(true);
    set_enabled(ordfield, true);
    // The central wavelength is typed only for gratings; for grisms disp_choose sets it from the
    // disperser.
    if (row_type(inst) == DTYPE_grating) set_enabled(cwfield, true);
    set_enabled(exordfld, true);
    if (rectangle()) set_enabled(slxfld, true);
}

void disable4ap(int flag)
{
    Obs* a = obs();
    if (!a) return;
    bool on = !flag;
    for (fieldid f : APERTURE_FIELDS) set_enabled(f, on);
    for (menuid m : APERTURE_MENUS) set_enabled(m, on);
    set_enabled(objlfld, on);
    set_enabled(slxfld, on);
    if (flag) {
        set_enabled(cwfield, false);
        // The field position and slit angle are zeroed before their fields are switched off, and
        // the date is cleared and the date menus rebuilt.
        for (fieldid f : {RAfield, DECfield, slitpaf}) set_field(f, 0);
        for (fieldid f : {RAfield, DECfield, slitpaf, hafield}) set_enabled(f, false);
        set_enabled(eqfield, false);
        set_enabled(drefld, false);
        cur.mjd = dw.yr = dw.mo = dw.dy = 0;
        for (menuid m : {yearfield, monthfield, dayfield}) {
            select_entry(m, 0);
            set_enabled(m, false);
        }
        setup_dates();
        return;
    }
    set_enabled(drefld, true);
    // The hour-angle field returns only when dref is set.
    if (a->dref) set_enabled(hafield, true);
    for (fieldid f : {RAfield, DECfield, slitpaf}) set_enabled(f, true);
    for (menuid m : {eqfield, yearfield, monthfield, dayfield}) set_enabled(m, true);
}

void fill_gapmenu(menuid m, const element* inst)
{
    Menu* u = menu(m);
    Obs* a = obs();
    // The entries are rebuilt on every call; entry 0 is always "-off-", and it is the only one for
    // a non-VORAN instrument.
    u->n = 0;
    GWX_AddMenuEntry(u, "-off-", 0);
    if (!inst || !a || InstIndx(inst->name) != I_voran) {
        select_entry(m, 0);
        set_enabled(m, false);
        return;
    }
    if (!named(inst, "VORAN_s")) {
        GWX_AddMenuEntry(u, "N & S", 0);
        GWX_AddMenuEntry(u, "Norm.", 0);
        set_enabled(m, true);
        int both = DS_ALT | DS_GAPS;
        // From the gap state: gaps with alternation give 1 (N & S), gaps alone 2, else 0.
        select_entry(m, (a->Dstat & both) == both ? 1 : a->Dstat & DS_GAPS ? 2 : 0);
    } else {
        GWX_AddMenuEntry(u, "-on-", 0);
        set_enabled(m, true);
        select_entry(m, a->Dstat & DS_GAPS ? 1 : 0);
    }
    // These cameras keep entry 1, its menu locked; the xl camera also has its gap state forced to
    // gaps, layout and alternation.
    if (named(inst, "VORAN_gd") || named(inst, "VORAN_xl")) {
        if (named(inst, "VORAN_xl")) a->Dstat = DSTAT_GAPS | DS_ALT;
        select_entry(m, 1);
        set_enabled(m, false);
    }
}

void inst_choose(int r)
{
    Obs* a = obs();
    if (!a || r < 0 || r >= INST_dummy) return;
    // The row before this choice; the menu's selection is updated only at the end, so every
    // comparison with o sees the old row.
    int o = menu(instfield)->sel;
    a->Instr_mt = find_element(ring(), instme[r].name);
    // Slicer rows take the QUILL front end; leaving a slicer row clears it, and other changes keep
    // it.
    if (slicer_row(r)) a->Frontend = find_element(ring(), "QUILL");
    else if (slicer_row(o)) a->Frontend = nullptr;
    if (r == INST_Qsal) {
        a->reflimit = 0;
        disable4ap(1);
    } else if (o == INST_Qsal) {
        a->reflimit = REFLIMIT_ON;
        disable4ap(0);
    }
    // Also run when "-Select-" is chosen again, so the disperser is cleared even without a change
    // of row.
    if (r != o || r == INST_sel) {
        fill_dispmenu(r, 0);
        dw.warnflag = 1;
        a->Disperser = nullptr;
        set_field(ordfield, 0);
        bool none = row_type(r) == DTYPE_unknown || r == INST_Qsal;
        set_enabled(dispfield, !none);
        check_jex(r, 0);
        set_enabled(cwfield, row_type(r) == DTYPE_grating && r != INST_Qsal);
        bool telk = telk_row(r);
        cur.NoADC = telk;
        // TELK rows get -62.5 degrees and "Corvalen2", with no dispersion corrector; the others
        // get the main instrument's offset and "Corvalen".
        rs.RotOff = telk ? TELK_ROTOFF : rs.VORANrot;
        a->Tel_scope = find_element(ring(), telk ? "Corvalen2" : "Corvalen");
    }
    // Cleared before fill_gapmenu reads it, so a new instrument shows its gaps off unless the xl
    // camera forces them.
    if (r != o) a->Dstat = 0;
    fill_gapmenu(gapfield, a->Instr_mt);
    if (r != o) mark();
    menu(instfield)->sel = r;
    if (r == INST_Vsc) {
        set_enabled(nsrfld, true);
    } else {
        set_enabled(nsrfld, false);
        dw.nrbiask = 0;
        dw.bu[nsrfld].status = 0;
        a->nrbias = 0;
        dw.fld[slitpaf].offset = 90;
    }
    // The prediction follows the new instrument's rotator whatever the row.
    refresh_field(slitpaf);
    GWX_UpdateMenu(menu(instfield));
}

void disp_choose(int d)
{
    Obs* a = obs();
    Menu* u = menu(dispfield);
    int r = menu(instfield)->sel;
    // The table the menu was filled from, or the current row's table when none was kept.
    const IMenuEntry* t = dw.disptab ? dw.disptab : disp_table(r);
    int rows = 0;
    while (t[rows].text[0]) ++rows;
    // Out-of-range choices and a repeat of the same nonzero entry do nothing; entry 0 is always
    // handled.
    if (!a || d < 0 || d >= rows || (d == u->sel && d != 0)) return;
    a->Disperser = find_element(ring(), t[d].name);
    // Order 1 for each disperser, 0 for the direct mirror and "No Grism".
    set_field(ordfield, t[d].order);
    if (row_type(r) == DTYPE_grism && a->Disperser) {
        const element* e = a->Disperser;
        double angle = 0;
        // The grism angle is found by element kind and stored in radians.
        if (e->kw == GRIsm && e->data) angle = static_cast<const stgrism*>(e->data)->angle;
        if (e->kw == EGRIsm && e->data) angle = static_cast<const egrism*>(e->data)->gangle;
        a->D_angle = angle * D2R;
        set_field(cwfield, grwavc(a->Disperser, a->temp));
    }
    check_jex(r, d);
    // Compared before select_entry updates the selection, so only a real change marks the file.
    if (d != u->sel) mark();
    select_entry(dispfield, d);
}

void gap_choose(int c)
{
    Obs* a = obs();
    if (c < 0 || c >= menu(gapfield)->n || !a || !a->Instr_mt) return;
    // Entry 0 turns gaps off; other entries turn on gaps and layout. Alternation comes from entry
    // 1 on the long cameras ("N & S"; entry 2, "Norm.", gives gaps alone) or, on the short camera,
    // from a bias beyond NSBIAS_MIN.
    int s = c == 0 ? 0 : DSTAT_GAPS;
    if (InstNdx(a) == I_voran) {
        bool shortcam = named(a->Instr_mt, "VORAN_s");
        if ((!shortcam && c == 1) || (shortcam && fabs(a->nrbias) > NSBIAS_MIN)) s |= DS_ALT;
    }
    if (s != a->Dstat) mark();
    a->Dstat = s;
    if (a->dlevel > DEBUG_DSTAT) printf(" Dstat set to %d\n", a->Dstat);
    select_entry(gapfield, c);
}

void shape_choose(int c)
{
    Obs* a = obs();
    int old = menu(ssfield)->sel;
    // Out-of-range entries and a repeat of the current one are ignored.
    if (!a || c < 0 || c == old || c > SHAPE_BOX) return;
    mark();
    slit& s = a->default_slit;
    if (old == SHAPE_SLIT) {
        // Leaving the slit, both half-lengths become half the width: a width of 1.0 gives 0.5 on
        // each side.
        s.alen = s.blen = s.width / 2;
        for (fieldid f : {slafield, slbfield, dcafield, dcbfield}) refresh_field(f);
        slit_fields(false);
        no_extension();
    } else if (c == SHAPE_SLIT) {
        s.alen = s.blen = SLIT_LENGTH;
        for (fieldid f : {slafield, slbfield, dcafield, dcbfield}) refresh_field(f);
        slit_fields(true);
        set_enabled(slxfld, true);
    }
    // Indexed by menu entry, so it must list the shapes in the entry order that shape_entry maps
    // back.
    const int shapes[] = {RECTANGLE, CIRCLE, SQUARE};
    s.shape = shapes[c];
    select_entry(ssfield, c);
}

void exorder_choose(int c)
{
    Obs* a = obs();
    if (!a || c < 0 || c == menu(exordfld)->sel || c > EXO_ALL) return;
    mark();
    select_entry(exordfld, c);
    // The "all" entry is stored as 3; other entries are stored as their index, and start_rules
    // maps 3 back.
    a->ex_order = c == EXO_ALL ? 3 : c;
}

void handle_instmenu() { inst_choose(GWX_HandleMenu(menu(instfield))); }
void handle_dispmenu() { disp_choose(GWX_HandleMenu(menu(dispfield))); }
void handle_gapmenu() { gap_choose(GWX_HandleMenu(menu(gapfield))); }
void handle_shape() { shape_choose(GWX_HandleMenu(menu(ssfield))); }
void handle_exmenu() { exorder_choose(GWX_HandleMenu(menu(exordfld))); }

// Sets the menus and widgets from the loaded observation; nothing here marks it changed.
void start_rules()
{
    Obs* a = obs();
    if (!a) return;
    int r = Mselectn(a->Instr_mt ? a->Instr_mt->name : nullptr, instme);
    // The QUILL front end moves the VORAN f/4 and f/2 rows to their QUILL rows, which name the
    // same elements.
    if (named(a->Frontend, "quill")) r = r == INST_Vlc ? INST_Qsl : r == INST_Vsc ? INST_Qss : r;
    FillMenu(menu(instfield), instme, r);
    // The disperser entry is found by name in that row's table; without a disperser, entry 0.
    fill_dispmenu(r, a->Disperser ? Mselectn(a->Disperser->name, disp_table(r)) : 0);
    set_enabled(dispfield, r != INST_sel && r != INST_Qsal);
    set_enabled(cwfield, row_type(r) == DTYPE_grating);
    select_entry(ssfield, shape_entry(a->default_slit.shape));
    if (!rectangle()) {
        slit_fields(false);
        no_extension();
    }
    // 3 shows as the "all" entry; other values are clamped to 0..EXO_ALL, so -2 shows as 0.
    select_entry(exordfld, a->ex_order == 3 ? EXO_ALL : std::max(0, std::min(a->ex_order, int(EXO_ALL))));
    check_jex(r, menu(dispfield)->sel);
    set_enabled(nsrfld, r == INST_Vsc);
    fill_gapmenu(gapfield, a->Instr_mt);
    // The aperture feature turns off the alignment limit and the widgets, as choosing the aperture
    // row does.
    if (FeatIndx(a) == F_qwlap) {
        a->reflimit = 0;
        disable4ap(1);
    }
}
