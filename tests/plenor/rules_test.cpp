// The instrument configuration rules without a display: scenarios of a starting
// observation, menu choices and the end state of the observation and the widgets.
#include <functional>
#include <utility>
#include <vector>

#include "core/constants.h"
#include "optics/classify.h"
#include "plentest.h"

namespace {

using step = std::pair<menuid, int>;

// One rule scenario: inst, disp and front build the starting observation, prep changes it before
// the window is made, steps replays menu choices in order through choose, and check inspects the
// end state.
struct scenario {
    const char* name;
    const char* inst;
    const char* disp;
    const char* front;
    std::function<void(Obs*)> prep;  // before the window is made
    std::vector<step> steps;
    std::function<void()> check;
};

// The fields the aperture mode (INST_Qsal) switches off; the scenario that leaves it for a grating
// row expects each back on except hafield.
const fieldid APERTURE_OFF[] = {cwfield,  swidfield, slafield, slbfield, dcafield, dcbfield, blupbfld, redpbfld,
                                bludbfld, reddbfld,  ordfield, robfield, rrefield, rsefield, ovlfield, mhpfield,
                                pdfield,  xpfield,   RAfield,  DECfield, slitpaf,  hafield};
// The menus the aperture mode switches off, and which a grating row switches on again.
const menuid APERTURE_MENUS_OFF[] = {exordfld, ssfield, filtfield, gapfield, eqfield, yearfield, monthfield,
                                     dayfield, dispfield};
// The slit size and offset fields, locked by a hole or by the echellette and unlocked by a slit.
const fieldid SLIT_FIELDS[] = {slafield, slbfield, dcafield, dcbfield};

// Sends a scenario step to the handler of its menu; an unknown menu fails the current test and
// returns without a choice.
void choose(menuid m, int c)
{
    switch (m) {
    case instfield: inst_choose(c); break;
    case dispfield: disp_choose(c); break;
    case gapfield: gap_choose(c); break;
    case ssfield: shape_choose(c); break;
    case exordfld: exorder_choose(c); break;
    default: FAIL() << "no rule for menu " << m;
    }
}

TEST_F(Designer, InstrumentRuleScenarios)
{
    // A bias of 90 degrees is how a scenario starts with nod and shuffle on.
    auto with_ns = [](Obs* o) { o->nrbias = 90 * D2R; };
    // The loop clears cur.mjd before prep, so this sets a date that the aperture scenario then
    // expects to see cleared to 0.
    auto dated = [](Obs*) { cur.mjd = 60400; };
    const scenario rows[] = {
        {"QUILL AP switches off what the aperture mode does not use", "VORAN_lc", "VORAN_600A", nullptr, dated,
         {{instfield, INST_Qsal}},
         [&] {
             // The aperture mode drops the alignment stars, moves the instrument to VORAN_gdl with
             // QUILL as front end, and zeroes the position, angle and date.
             EXPECT_EQ(a->reflimit, 0);
             EXPECT_STREQ(a->Instr_mt->name, "VORAN_gdl");
             EXPECT_STREQ(a->Frontend->name, "QUILL");
             for (fieldid x : APERTURE_OFF) EXPECT_FALSE(on(x)) << "field " << x;
             for (menuid x : APERTURE_MENUS_OFF) EXPECT_FALSE(on(x)) << "menu " << x;
             for (buttonid x : {objlfld, slxfld, drefld}) EXPECT_FALSE(on(x)) << "button " << x;
             EXPECT_EQ(a->ra, 0);
             EXPECT_EQ(a->dec, 0);
             EXPECT_EQ(a->angle, 0);
             EXPECT_EQ(cur.mjd, 0);
             EXPECT_EQ(sel(yearfield), 0);
             EXPECT_EQ(sel(dispfield), 0);
         }},
        {"leaving QUILL AP for a grating row restores everything", "VORAN_lc", "VORAN_600A", nullptr, nullptr,
         {{instfield, INST_Qsal}, {instfield, INST_Vlc}},
         [&] {
             // Leaving the aperture mode restores reflimit 99 and clears the front end; hafield
             // stays off, as on any grating row.
             EXPECT_EQ(a->reflimit, 99);
             EXPECT_EQ(a->Frontend, nullptr);
             for (fieldid x : APERTURE_OFF) EXPECT_EQ(on(x), x != hafield) << "field " << x;
             for (menuid x : APERTURE_MENUS_OFF) EXPECT_TRUE(on(x)) << "menu " << x;
             for (buttonid x : {objlfld, slxfld, drefld}) EXPECT_TRUE(on(x)) << "button " << x;
         }},
        {"leaving QUILL AP for a grism row keeps the wavelength off", "VORAN_lc", "VORAN_600A", nullptr, nullptr,
         {{instfield, INST_Qsal}, {instfield, INST_Vsc}},
         [&] {
             // A grism row keeps the wavelength field off even though the slit width and position
             // come back.
             EXPECT_EQ(a->reflimit, 99);
             EXPECT_FALSE(on(cwfield));
             EXPECT_TRUE(on(swidfield));
             EXPECT_TRUE(on(RAfield));
         }},
        {"the echellette forces a short slit", "VORAN_lc", "VORAN_600A", nullptr,
         [](Obs* o) {
             // A tall slit with offsets, extension and extra orders, all of which the echellette
             // must override.
             o->default_slit.alen = 4;
             o->default_slit.blen = 3;
             o->dca = 1;
             o->slext = 1;
             o->ex_order = 3;
         },
         {{dispfield, DISP_JEX}},
         [&] {
             EXPECT_STREQ(a->Disperser->name, "JEX");
             EXPECT_EQ(a->default_slit.shape, RECTANGLE);
             EXPECT_EQ(a->default_slit.alen, 2.5);
             EXPECT_EQ(a->default_slit.blen, 2.5);
             EXPECT_EQ(a->dca, 0);
             EXPECT_EQ(a->dcb, 0);
             EXPECT_EQ(a->slext, 0);
             EXPECT_EQ(a->ex_order, 0);
             // Fields show the forced values in their own format: one decimal for the slit and
             // offset fields.
             EXPECT_EQ(field_text(slafield), "2.5");
             EXPECT_EQ(field_text(dcafield), "0.0");
             for (fieldid x : SLIT_FIELDS) EXPECT_FALSE(on(x)) << x;
             for (fieldid x : {cwfield, ordfield}) EXPECT_FALSE(on(x)) << x;
             EXPECT_FALSE(on(slxfld));
             EXPECT_FALSE(on(exordfld));
             EXPECT_FALSE(on(ssfield));
             EXPECT_EQ(sel(exordfld), EXO_OFF);
         }},
        {"a grating after the echellette lifts the rules, values kept", "VORAN_lc", "VORAN_600A", nullptr, nullptr,
         {{dispfield, DISP_JEX}, {dispfield, 3}},
         [&] {
             // Choice 3 on the long camera is VORAN_600A; the echellette's values stay, only the
             // locks go.
             EXPECT_STREQ(a->Disperser->name, "VORAN_600A");
             EXPECT_EQ(a->default_slit.alen, 2.5);
             EXPECT_EQ(a->dca, 0);
             for (fieldid x : SLIT_FIELDS) EXPECT_TRUE(on(x)) << x;
             for (fieldid x : {cwfield, ordfield}) EXPECT_TRUE(on(x)) << x;
             EXPECT_TRUE(on(slxfld));
             EXPECT_TRUE(on(exordfld));
             EXPECT_TRUE(on(ssfield));
         }},
        {"the long camera after the short one clears the disperser and N & S", "VORAN_sc", "VORAN_grism_300",
         nullptr, with_ns, {{instfield, INST_Vlc}},
         [&] {
             // Changing camera clears disperser, order and N and S, both in the observation and in
             // the button state, and the slit angle offset returns to 90.
             EXPECT_EQ(a->Disperser, nullptr);
             EXPECT_EQ(a->order, 0);
             EXPECT_EQ(field_text(ordfield), "0");
             EXPECT_EQ(a->Dstat, 0);
             EXPECT_EQ(dw.nrbiask, 0);
             EXPECT_EQ(dw.bu[nsrfld].status, 0);
             EXPECT_FALSE(on(nsrfld));
             EXPECT_EQ(a->nrbias, 0);
             EXPECT_EQ(dw.fld[slitpaf].offset, 90);
             EXPECT_EQ(sel(dispfield), 0);
             EXPECT_TRUE(on(dispfield));
             EXPECT_TRUE(on(cwfield));
         }},
        {"a TELK row takes the second telescope and its rotator", "VORAN_lc", "VORAN_600A", nullptr, nullptr,
         {{instfield, INST_Tc_mic}},
         [&] {
             // A TELK row sets the rotator offset to -62.5, selects the second telescope and sets
             // NoADC.
             EXPECT_EQ(rs.RotOff, -62.5);
             EXPECT_STREQ(a->Tel_scope->name, "Corvalen2");
             EXPECT_EQ(cur.NoADC, 1);
             EXPECT_STREQ(a->Instr_mt->name, "TELK3_MIC");
             EXPECT_FALSE(on(cwfield));
             EXPECT_FALSE(on(gapfield));
         }},
        {"and back", "VORAN_lc", "VORAN_600A", nullptr, [](Obs*) { rs.VORANrot = -50; },
         {{instfield, INST_Tc_nor}, {instfield, INST_Vlc}},
         [&] {
             // Returning to a VORAN row takes the rotator offset from VORANrot, here set to -50 by
             // prep.
             EXPECT_EQ(rs.RotOff, -50);
             EXPECT_STREQ(a->Tel_scope->name, "Corvalen");
             EXPECT_EQ(cur.NoADC, 0);
         }},
        {"QUILL MNS locks the gaps on N & S", "VORAN_lc", "VORAN_600A", nullptr, nullptr, {{instfield, INST_Qslx}},
         [&] {
             // QUILL MNS sets Dstat 7 and shows the gap menu at N & S with the menu locked.
             EXPECT_EQ(a->Dstat, 7);
             EXPECT_EQ(sel(gapfield), 1);
             EXPECT_EQ(entry(gapfield), "N & S");
             EXPECT_FALSE(on(gapfield));
             EXPECT_STREQ(a->Frontend->name, "QUILL");
         }},
        {"short camera with N & S on: -off-", "VORAN_sc", "VORAN_grism_300", nullptr,
         [](Obs* o) {
             // Dstat 6 with the bias on; choosing the first gap entry leaves Dstat 1.
             o->nrbias = 90 * D2R;
             o->Dstat = 6;
         },
         {{gapfield, 0}}, [&] { EXPECT_EQ(a->Dstat, 1); }},
        {"short camera with N & S on: -on-", "VORAN_sc", "VORAN_grism_300", nullptr, with_ns, {{gapfield, 1}},
         [&] {
             EXPECT_EQ(a->Dstat, 7);
             EXPECT_EQ(entry(gapfield), "-on-");
         }},
        {"long camera: N & S, then Norm.", "VORAN_lc", "VORAN_600A", nullptr, nullptr, {{gapfield, 1}},
         [&] { EXPECT_EQ(a->Dstat, 7); }},
        {"a hole takes half its width, a slit again 5", "VORAN_lc", "VORAN_600A", nullptr,
         [](Obs* o) { o->default_slit.width = 1; }, {{ssfield, SHAPE_HOLE}},
         [&] {
             // A hole takes half the slit width for both lengths: width 1 gives 0.5.
             EXPECT_EQ(a->default_slit.shape, CIRCLE);
             EXPECT_EQ(a->default_slit.alen, 0.5);
             EXPECT_EQ(a->default_slit.blen, 0.5);
             EXPECT_EQ(field_text(slbfield), "0.5");
             for (fieldid x : SLIT_FIELDS) EXPECT_FALSE(on(x)) << x;
             EXPECT_FALSE(on(slxfld));
             EXPECT_EQ(a->slext, 0);
         }},
        {"and a slit again", "VORAN_lc", "VORAN_600A", nullptr, [](Obs* o) { o->default_slit.width = 1; },
         {{ssfield, SHAPE_HOLE}, {ssfield, SHAPE_BOX}, {ssfield, SHAPE_SLIT}},
         [&] {
             // Going back to a slit through the box sets both lengths to 5 and unlocks the slit
             // fields.
             EXPECT_EQ(a->default_slit.shape, RECTANGLE);
             EXPECT_EQ(a->default_slit.alen, 5);
             EXPECT_EQ(a->default_slit.blen, 5);
             for (fieldid x : SLIT_FIELDS) EXPECT_TRUE(on(x)) << x;
             EXPECT_TRUE(on(slxfld));
         }},
        {"extra orders for all objects", "VORAN_lc", "VORAN_600A", nullptr, nullptr, {{exordfld, EXO_ALL}},
         [&] {
             // The all-objects entry sets ex_order 3 and marks the observation changed.
             EXPECT_EQ(a->ex_order, 3);
             EXPECT_EQ(f.changed, 1);
         }},
        {"a grism's angle and central wavelength", "VORAN_sc", nullptr, nullptr, nullptr, {{dispfield, 3}},
         [&] {
             // Choice 3 on the short camera is VORAN_grism_300: it sets the 20.4 degree angle, a
             // centre wavelength between 3000 and 10000 and order 1.
             EXPECT_STREQ(a->Disperser->name, "VORAN_grism_300");
             EXPECT_NEAR(a->D_angle, 20.4 * D2R, 1e-12);
             EXPECT_GT(a->cw, 3000);
             EXPECT_LT(a->cw, 10000);
             EXPECT_EQ(a->order, 1);
             EXPECT_EQ(f.changed, 1);
         }},
        {"start: the slicer on the long camera", "VORAN_lc", "VORAN_300A", "QUILL", nullptr, {},
         [&] {
             // Scenarios without steps check only what opening the window makes of the
             // observation.
             EXPECT_EQ(sel(instfield), INST_Qsl);
             EXPECT_EQ(entry(dispfield), "Grating 300");
             EXPECT_FALSE(on(nsrfld));
         }},
        {"start: the slicer on the short camera", "VORAN_sc", "VORAN_grism_150", "QUILL", nullptr, {},
         [&] {
             EXPECT_EQ(sel(instfield), INST_Qss);
             EXPECT_EQ(entry(dispfield), "Grism 150");
             EXPECT_FALSE(on(cwfield));
         }},
        {"start: the aperture mode", "VORAN_gdl", nullptr, "QUILL", nullptr, {},
         [&] {
             EXPECT_EQ(sel(instfield), INST_Qsal);
             EXPECT_EQ(a->reflimit, 0);
             EXPECT_FALSE(on(dispfield));
             EXPECT_FALSE(on(swidfield));
             // Opening the window on an observation already in the aperture mode does not mark it
             // changed.
             EXPECT_EQ(f.changed, 0);
         }},
        {"start: a hole, extra orders for all, gaps normal", "VORAN_lc", "VORAN_600A", nullptr,
         [](Obs* o) {
             o->default_slit.shape = CIRCLE;
             o->slext = 1;
             o->ex_order = 3;
             o->Dstat = 6;
         },
         {},
         [&] {
             // Opening on a hole clears the slit extension and shows the extra order and gap
             // entries from the observation.
             EXPECT_EQ(entry(ssfield), "Hole");
             for (fieldid x : SLIT_FIELDS) EXPECT_FALSE(on(x)) << x;
             EXPECT_EQ(a->slext, 0);
             EXPECT_EQ(entry(exordfld), " - All -");
             EXPECT_EQ(entry(gapfield), "Norm.");
         }},
        {"start: an instrument of another index has no gaps", "TELK3_NOR", "TELK3_Low", nullptr,
         [](Obs* o) { o->Dstat = 7; }, {},
         [&] {
             // This instrument's gap menu has one entry, so Dstat 7 shows as entry 0 and the menu
             // is off.
             EXPECT_EQ(sel(gapfield), 0);
             EXPECT_FALSE(on(gapfield));
             EXPECT_EQ(dw.mu[gapfield].n, 1);
         }},
    };
    for (const scenario& s : rows) {
        SCOPED_TRACE(s.name);
        // Each scenario starts from a new observation; the front end is set after make because
        // make takes only instrument and disperser.
        make(s.inst, s.disp);
        if (s.front) a->Frontend = el(s.front);
        // TELK rows change rs.RotOff and prep may change rs.VORANrot, so the rotator settings are
        // reset before every scenario.
        reset_rotsettings();
        cur.mjd = 0;
        if (s.prep) s.prep(a);
        // The window is made only after prep, so its widgets reflect the prepared observation.
        reopen();
        // The handlers print as they work; the capture keeps that out of the test output.
        testing::internal::CaptureStdout();
        for (const step& st : s.steps) choose(st.first, st.second);
        testing::internal::GetCapturedStdout();
        s.check();
    }
}

// The rotator prediction follows every change of instrument, also to the short
// camera, and a change of row marks the observation changed.
TEST_F(Designer, PredictionFollowsTheInstrument)
{
    open("VORAN_lc", "VORAN_600A");
    a->dec = -60 * D2R;
    // -999 is a marker: a different hrf afterwards shows the choice ran the rotator prediction
    // again.
    rot.hrf = -999;
    inst_choose(INST_Vsc);
    EXPECT_NE(rot.hrf, -999);
    // The change of row marks the observation changed; the flag is cleared so the next choice is
    // judged on its own.
    EXPECT_EQ(f.changed, 1);
    f.changed = 0;
    rot.hrf = -999;
    inst_choose(INST_Tc_nor);
    EXPECT_NE(rot.hrf, -999);
}

// A disperser row whose element the optics lack leaves the disperser unset and
// the angle and wavelength as they were.
TEST_F(Designer, MissingDisperserElement)
{
    open("VORAN_sc", nullptr);
    a->D_angle = 0.25;
    a->cw = 6000;
    // The element is renamed so the lookup of the disperser row by name fails, and restored at
    // once after the choice.
    element* g = el("VORAN_grism_300");
    ASSERT_NE(g, nullptr);
    char* name = g->name;
    char other[] = "VORAN_grism_gone";
    g->name = other;
    disp_choose(3);
    g->name = name;
    EXPECT_EQ(a->Disperser, nullptr);
    EXPECT_EQ(a->D_angle, 0.25);
    EXPECT_EQ(a->cw, 6000);
    // The menu still shows choice 3 though no disperser was set.
    EXPECT_EQ(sel(dispfield), 3);
}

// Repeating the current disperser changes nothing; a choice past the rows is none.
TEST_F(Designer, ChoicesThatAreNone)
{
    open("VORAN_lc", "VORAN_600A");
    int order = a->order;
    // Choice 3 is the disperser already chosen; -1 and 40 are outside the rows.
    for (int c : {-1, 3, 40}) disp_choose(c);
    for (int c : {-1, 10, 11}) inst_choose(c);
    EXPECT_EQ(a->order, order);
    EXPECT_EQ(sel(instfield), INST_Vlc);
    // None of these choices counts as a change.
    EXPECT_EQ(f.changed, 0);
}

}  // namespace
