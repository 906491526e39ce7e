// The main window's fields, toggles and menus without a display: what a typed
// value stores, the reactions to changed values, the equinox, date and filter
// menus, the name lookup of menu tables, the grid scale and the window's tables.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/constants.h"
#include "core/strutil.h"
#include "plentest.h"

namespace {

TEST_F(Designer, TypedValuesAndTheirDisplay)
{
    open("VORAN_lc", "VORAN_600A");
    type(slitpaf, "45");
    EXPECT_NEAR(a->angle, -45 * D2R, 1e-12);
    EXPECT_EQ(field_text(slitpaf), "45.0");
    type(ovlfield, "3");
    EXPECT_EQ(a->minsep, -3);
    EXPECT_EQ(field_text(ovlfield), "3.00");
    type(RAfield, "12:30:36");
    EXPECT_NEAR(a->ra, 12.51 * H2R, 1e-12);
    EXPECT_EQ(field_text(RAfield), " 12:30:36.000");
    type(robfield, "7.9");
    EXPECT_EQ(a->reuseob, 7);
    // What is not a number leaves the value, and the field shows it again.
    for (const char* bad : {"inf", "nan", "x", "1e999"}) {
        type(swidfield, bad);
        EXPECT_EQ(a->default_slit.width, 1) << bad;
        EXPECT_EQ(field_text(swidfield), "1.00") << bad;
    }
    EXPECT_EQ(f.changed, 1);
}

// The name field takes at most its eight characters: the title beside it in the
// record stays as it was.
TEST_F(Designer, TextFieldsTakeWhatTheirVariableHolds)
{
    open("VORAN_lc", "VORAN_600A");
    free(a->title);
    a->title = strdup("A title");
    reopen();
    type(datafile, "abcdefghijkl");
    EXPECT_STREQ(a->fname, "abcdefgh");
    EXPECT_STREQ(a->title, "A title");
    type(observer, "An observer with a long name");
    EXPECT_STREQ(a->oname, "An observer with");
    EXPECT_EQ(field_text(observer), "An observer with");
    type(titlefld, "");
    EXPECT_EQ(a->title, nullptr);
    f.changed = 0;
    type(titlefld, "");
    EXPECT_EQ(f.changed, 0);
    type(titlefld, "Another");
    EXPECT_STREQ(a->title, "Another");
    EXPECT_EQ(f.changed, 1);
}

TEST_F(Designer, ReactionsToChangedValues)
{
    open("VORAN_lc", "VORAN_600A");
    type(redpbfld, "8800");
    EXPECT_EQ(a->pb2.red, 8800);
    EXPECT_EQ(field_text(reddbfld), "8800");
    type(blupbfld, "4100");
    EXPECT_EQ(a->pb2.blue, 4100);
    ASSERT_TRUE(on(slxfld));
    type(dcafield, "1.5");
    EXPECT_FALSE(on(slxfld));
    type(dcafield, "0");
    EXPECT_TRUE(on(slxfld));
    dw.warnflag = 0;
    rot.hrf = -999;
    type(DECfield, "-40");
    EXPECT_EQ(dw.warnflag, 1);
    EXPECT_NE(rot.hrf, -999);
    dw.warnflag = 0;
    type(RAfield, "1");
    EXPECT_EQ(dw.warnflag, 1);
}

TEST_F(Designer, Toggles)
{
    open("VORAN_sc", "VORAN_grism_300");
    Button* ns = dw.but[nsrfld].bu;
    ToggleButton(ns);
    EXPECT_EQ(dw.nrbiask, 1);
    EXPECT_NEAR(a->nrbias, HALFPI, 1e-12);
    EXPECT_EQ(dw.fld[slitpaf].offset, 0);
    EXPECT_EQ(field_text(slitpaf), strfmt("%.1f", a->angle * R2D));
    ToggleButton(ns);
    EXPECT_EQ(a->nrbias, 0);
    EXPECT_EQ(dw.fld[slitpaf].offset, 90);
    ToggleButton(dw.but[drefld].bu);
    EXPECT_EQ(a->dref, 1);
    EXPECT_TRUE(on(hafield));
    ToggleButton(dw.but[drefld].bu);
    EXPECT_EQ(a->dref, 0);
    EXPECT_FALSE(on(hafield));
    ToggleButton(dw.but[slxfld].bu);
    EXPECT_EQ(a->slext, 1);
}

TEST_F(Designer, EquinoxMenu)
{
    struct row {
        double answer, equinox;
    } rows[] = {{500, 1500}, {4200, 1200}, {-1950, 1950}, {6000, 3000}, {2000.5, 2000.5}, {0, 1000}};
    for (const row& r : rows) {
        double e = 0;
        EXPECT_TRUE(equinox_of(r.answer, &e));
        EXPECT_EQ(e, r.equinox) << r.answer;
    }
    double e = 7;
    for (double bad : {INFINITY, -INFINITY, NAN}) EXPECT_FALSE(equinox_of(bad, &e));
    EXPECT_EQ(e, 7);
    // Huge answers stay in range: 3e19 is a whole multiple of 3000.
    for (double huge : {1e300, 3e19, -3e19 - 4096, 1.5e284, DBL_MAX}) {
        ASSERT_TRUE(equinox_of(huge, &e));
        EXPECT_TRUE(e >= 1000 && e <= 3000) << huge << " gives " << e;
    }
    ASSERT_TRUE(equinox_of(3e19, &e));
    EXPECT_EQ(e, 3000);

    open("VORAN_lc", "VORAN_600A");
    EXPECT_EQ(sel(eqfield), EQ_2000);
    double set = 4200;
    equinox_choose(EQ_SET, &set);
    EXPECT_EQ(a->equinox, 1200);
    EXPECT_EQ(cur.wepoch, 1200);
    EXPECT_EQ(entry(eqfield), "1200.00");
    EXPECT_EQ(dw.warnflag, 1);
    equinox_choose(EQ_1950, nullptr);
    EXPECT_EQ(a->equinox, 1950);
    double inf = INFINITY;
    equinox_choose(EQ_SET, &inf);
    EXPECT_EQ(a->equinox, 1950);
    a->equinox = 1975.5;
    reopen();
    EXPECT_EQ(entry(eqfield), "1975.50");
}

TEST_F(Designer, DateMenus)
{
    open("VORAN_lc", "VORAN_600A");
    Menu *y = &dw.mu[yearfield], *m = &dw.mu[monthfield], *d = &dw.mu[dayfield];
    EXPECT_EQ(y->n, 7);
    EXPECT_STREQ(y->entry[0].text, "- - -");
    EXPECT_STREQ(y->entry[1].text, "2022 ");
    EXPECT_STREQ(y->entry[6].text, "2027 ");
    EXPECT_STREQ(d->entry[0].text, "- -");
    EXPECT_STREQ(d->entry[1].text, "1  ");
    auto pick = [&](Menu* u, int c) {
        u->sel = c;
        handle_datemnu(u);
    };
    pick(y, 3);  // 2024
    pick(m, 2);
    EXPECT_EQ(d->n, 30) << "February 2024: 29 days and the dash";
    EXPECT_EQ(cur.mjd, 0);
    pick(d, 29);
    EXPECT_EQ(cur.mjd, 60369);
    EXPECT_EQ(dw.warnflag, 1);
    EXPECT_EQ(f.changed, 1);
    // A day beyond the new month's end is its last day, not one of the next month.
    pick(m, 1);
    pick(d, 31);
    pick(m, 4);
    EXPECT_EQ(cur.mjd, 60430);  // 2024-04-30
    EXPECT_EQ(sel(dayfield), 30);
    pick(y, 0);
    EXPECT_EQ(cur.mjd, 0);

    // A file's date selects its entries; beyond the year menu the year shows the dash.
    cur.mjd = 60334;
    reopen();
    EXPECT_EQ(sel(yearfield), 3);
    EXPECT_EQ(sel(monthfield), 1);
    EXPECT_EQ(sel(dayfield), 25);
    cur.mjd = 51544;
    reopen();
    EXPECT_EQ(sel(yearfield), 0);
    EXPECT_EQ(dw.yr, 2000);
    pick(m, 3);
    EXPECT_EQ(cur.mjd, 51604) << "the file's year stays when the month changes";
    cur.mjd = 0;
    dw.yr = 2100;
    dw.mo = 2;
    setup_dates();
    EXPECT_EQ(d->n, 30) << "every fourth year has a 29th of February";
}

TEST(DateColour, ByDaysAhead)
{
    const int today = 60310;
    struct row {
        int mjd;
        datecolour c;
    } rows[] = {{0, DATE_NONE},       {today - 100, DATE_SOON}, {today + 10, DATE_SOON},
                {today + 20, DATE_SOON}, {today + 21, DATE_NEAR}, {today + 30, DATE_NEAR},
                {today + 41, DATE_NEAR}, {today + 42, DATE_LATER}, {today + 60, DATE_LATER}};
    for (const row& r : rows) EXPECT_EQ(date_colour(r.mjd, today), r.c) << r.mjd - today;
}

TEST_F(Designer, FilterMenu)
{
    open("VORAN_lc", "VORAN_600A");
    Menu* u = &dw.mu[filtfield];
    EXPECT_EQ(u->n, 8);
    EXPECT_EQ(dw.mnu[filtfield].width, 5);
    EXPECT_EQ(sel(filtfield), 0);
    a->pb2act = 1;
    filter_choose(7);
    EXPECT_EQ(entry(filtfield), "N.B.");
    EXPECT_EQ(a->pb.blue, 8100);
    EXPECT_EQ(a->pb.red, 8260);
    EXPECT_EQ(a->pb2.blue, 8100);
    EXPECT_EQ(a->pb2.red, 8260);
    EXPECT_EQ(a->pb2act, 0);
    EXPECT_EQ(field_text(bludbfld), "8100");
    a->pb.blue = 1;
    filter_choose(7);
    filter_choose(8);
    EXPECT_EQ(a->pb.blue, 1);
    // A passband not given takes the first filter's.
    a->pb = {0, 0};
    reopen();
    EXPECT_EQ(a->pb.blue, 3500);
    EXPECT_EQ(a->pb.red, 9700);
}

TEST(Mselectn, ExactBeforeCaseAndFlaggedRowsSkipped)
{
    const IMenuEntry t[] = {{"x", "-", 0, 0, 16},    {"Abc", "1", 0, 0, 0}, {"abc", "2", 0, 0, 0},
                            {"flag", "3", 0, 0, 16}, {"FLAG", "4", 0, 0, 0}, {"", "", 0, 0, 0},
                            {"after", "5", 0, 0, 0}};
    struct row {
        const char* name;
        int want;
    } rows[] = {{"abc", 2}, {"Abc", 1}, {"ABC", 1}, {"flag", 4}, {"x", 0}, {"after", 0}, {"none", 0}, {nullptr, 0}};
    for (const row& r : rows) EXPECT_EQ(Mselectn(r.name, t), r.want) << (r.name ? r.name : "null");
    EXPECT_EQ(get_cp(30), 150);
}

// The window of -f 18 on the grid of 243 by 226 units; small fonts grow to 9
// pixels; a large one shrinks the window into 1270 by 1024 pixels.
TEST(GridScale, WindowSizeByFont)
{
    gridscale g = grid_scale(18);
    EXPECT_EQ(g.w, 681);
    EXPECT_EQ(g.h, 680);
    EXPECT_EQ(g.FontSize, 18);
    EXPECT_DOUBLE_EQ(g.Vunit, 3);
    EXPECT_DOUBLE_EQ(g.Hunit, 26 * 3.0 / 28);
    g = grid_scale(5);
    EXPECT_EQ(g.FontSize, 9);
    EXPECT_DOUBLE_EQ(g.Vunit, 1.5);
    for (int h : {40, 45, 72, 300, 100000}) {
        g = grid_scale(h);
        EXPECT_LE(g.w, 1270) << h;
        EXPECT_LE(g.h, 1024) << h;
        EXPECT_LT(g.FontSize, h) << h;
        EXPECT_NEAR(g.Hunit, 26 * g.Vunit / 28, 1e-12);
    }
    EXPECT_EQ(grid_scale(72).h, 1024);
}

// Fields and menus do not overlap one another on the grid of -f 18.
TEST_F(Designer, WidgetsDoNotOverlap)
{
    gridscale g = grid_scale(18);
    Hunit = g.Hunit;
    Vunit = g.Vunit;
    open("VORAN_lc", "VORAN_600A");
    struct box {
        std::string what;
        int x, y, w, h;
    };
    std::vector<box> boxes;
    for (int i = 0; i < FIELDS; ++i) {
        BlockPlace p = gwx_EditPlace(&dw.fld[i]);
        boxes.push_back({dw.fld[i].label, p.x, p.y, p.w, p.h});
    }
    for (int i = 0; i < MENUS; ++i) {
        int x, tl, w;
        AlignMenu(&dw.mnu[i], &x, &tl, &w);
        boxes.push_back({dw.mnu[i].label, x, Yloc(dw.mnu[i].yloc), w, static_cast<int>(6 * Vunit + 1)});
    }
    for (int i = 0; i < BUTTONS; ++i) {
        BlockPlace p = gwx_ButtonPlace(&dw.but[i], i <= nsrfld);
        boxes.push_back({dw.but[i].label, p.x, p.y, p.w, p.h});
    }
    for (const box& b : boxes) {
        EXPECT_GE(b.x, 0) << b.what;
        EXPECT_LE(b.x + b.w, g.w) << b.what;
        EXPECT_LE(b.y + b.h, g.h) << b.what;
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const box &p = boxes[i], &q = boxes[j];
            bool apart = p.x + p.w <= q.x || q.x + q.w <= p.x || p.y + p.h <= q.y || q.y + q.h <= p.y;
            EXPECT_TRUE(apart) << "\"" << p.what << "\" and \"" << q.what << "\"";
        }
}

// The image test mode changes labels, values and what is made before the widgets
// are made: no instrument, disperser, filter, wavelength, slit or reference
// widgets, and the action button makes the observing catalogue.
TEST_F(Designer, ImageModeBeforeTheWidgets)
{
    make(nullptr, nullptr);
    run.IMAGUI = 1;
    reopen();
    run.IMAGUI = 0;
    EXPECT_STREQ(dw.fld[datafile].label, "Object Name:");
    EXPECT_STREQ(dw.fld[titlefld].label, "Obscat file:");
    EXPECT_STREQ(a->title, "observing.cat");
    EXPECT_EQ(field_text(titlefld), "observing.cat");
    EXPECT_EQ(a->ra, HALFPI);
    EXPECT_EQ(field_text(RAfield), " 06:00:00.000");
    EXPECT_STREQ(dw.but[actfield].label, "Obscat");
    EXPECT_EQ(dw.mu[iqfield].n, 1);
    EXPECT_STREQ(dw.mu[iqfield].entry[0].text, "  Exit");
    for (fieldid x : {cwfield, blupbfld, swidfield, slafield, rwidfield, rsefield, ordfield})
        EXPECT_EQ(BlockOfWin(dw.winlist, dw.fld[x].ew), nullptr) << x;
    for (fieldid x : {datafile, titlefld, RAfield, DECfield, slitpaf, hafield, mhpfield})
        EXPECT_NE(BlockOfWin(dw.winlist, dw.fld[x].ew), nullptr) << x;
    EXPECT_EQ(BlockOfBut(dw.butlist, dw.bu + slxfld), nullptr);
    EXPECT_NE(BlockOfBut(dw.butlist, dw.bu + actfield), nullptr);
}

}  // namespace
