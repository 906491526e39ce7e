// The main window's fields, toggles and menus without a display: what a typed
// value stores, the reactions to changed values, the equinox, date and filter
// menus, the name lookup of menu tables, the grid scale and the window's tables.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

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

// What a typed text leaves in a bounded field, in the units the field shows, and
// what is said: a value out of the range the reader and the generator take leaves
// the value, shown again, and names the field and its range; text that does not
// scan leaves it too and says it is no number; an emptied field is no value and
// reads as 0, which a field that takes no 0 refuses; a wavelength that leaves the
// passband or the detector range (which follows the passband's edges) of no width
// at the file's decimals is refused.
TEST_F(Designer, TypedValuesWithinTheirRanges)
{
    open("VORAN_lc", "VORAN_600A");
    auto shown = [&](fieldid x) -> double {
        switch (x) {
        case RAfield: return a->ra * R2H;
        case DECfield: return a->dec * R2D;
        case slitpaf: return a->angle * R2D + 90;  // the field shows the angle + 90
        case hafield: return a->ha;
        case ordfield: return a->order;
        case swidfield: return a->default_slit.width;
        case slafield: return a->default_slit.alen;
        case slbfield: return a->default_slit.blen;
        case rwidfield: return a->reference_slit.width;
        case mhpfield: return a->Pmusthave;
        case blupbfld: return a->pb.blue;
        case redpbfld: return a->pb.red;
        case bludbfld: return a->pb2.blue;
        case reddbfld: return a->pb2.red;
        case ovlfield: return -a->minsep;  // the field shows the OVERLAP of the file
        case robfield: return a->reuseob;
        case rrefield: return a->reuserf;
        default: return NAN;
        }
    };
    const std::string RA = "R.A. \"%s\" is refused: the field takes 0 to 24 hours.";
    const std::string DEC = "Dec. \"%s\" is refused: the field takes -90 to 90 degrees.";
    const std::string HA = "H.A. \"%s\" is refused: the field takes -12 to 12 hours, or below -24 for none.";
    const std::string PA = "Slit Pos. Ang. \"%s\" is refused: the field takes -270 to 450 degrees.";
    const std::string ORDER = "Order \"%s\" is refused: the field takes -9 to 9, but not 0.";
    const std::string WIDTH = "Slit width \"%s\" is refused: the field takes more than 0, at most 3600 arcsec.";
    const std::string LENGTH = "Slit length \"%s\" is refused: the field takes 0 to 3600 arcsec.";
    const std::string HOLE = "Align hole size \"%s\" is refused: the field takes more than 0, at most 3600 arcsec.";
    const std::string FLAT = "\"%s\" is refused: the passband would have no width.";
    const std::string FLATDET = "\"%s\" is refused: the detector range would have no width.";
    const std::string OVERLAP = "Overlap pixels \"%s\" is refused: the field takes -8192 to 84.64 pixels: minus the "
                                "detector's width to the default slit's spectrum width.";
    auto uses = [](const char* name) { return std::string(name) + " \"%s\" is refused: the field takes 0 or more."; };
    auto nonum = [](const char* name) { return std::string(name) + " \"%s\" is no number."; };
    const struct {
        fieldid field;
        const char* text;
        double value;    // NAN: the value before stays
        std::string said;  // with %s for the text typed; empty: nothing said
    } rows[] = {
        {RAfield, "12:30:36", 12.51, ""},
        {RAfield, "0", 0, ""},
        {RAfield, "24", 24, ""},
        {RAfield, "24:00:01", NAN, RA},
        {RAfield, "-0:00:01", NAN, RA},
        {RAfield, "", 0, ""},
        {RAfield, "12h", NAN, nonum("R.A.")},
        {DECfield, "99:99:99", NAN, DEC},
        {DECfield, "-99:99:99", NAN, DEC},
        {DECfield, "-95", NAN, DEC},
        {DECfield, "90", 90, ""},
        {DECfield, "-90", -90, ""},
        {DECfield, "-90:00:01", NAN, DEC},
        {DECfield, "90:00:00.01", NAN, DEC},
        {DECfield, "-45:30", -45.5, ""},
        {DECfield, "", 0, ""},
        {DECfield, "abc", NAN, nonum("Dec.")},
        {DECfield, "1e999", NAN, nonum("Dec.")},
        {hafield, "12", 12, ""},
        {hafield, "-12", -12, ""},
        {hafield, "12.01", NAN, HA},
        {hafield, "-13", NAN, HA},
        {hafield, "", 0, ""},
        // The "none" of the file, and any hour angle below -24 that means it.
        {hafield, "-25", -25, ""},
        {hafield, "-24.5", -24.5, ""},
        {hafield, "-24", NAN, HA},
        {hafield, "1.2.3", NAN, nonum("H.A.")},
        // Position angles of a whole turn either way, shown 90 degrees on.
        {slitpaf, "45", 45, ""},
        {slitpaf, "450", 450, ""},
        {slitpaf, "-270", -270, ""},
        {slitpaf, " 12.5 ", 12.5, ""},
        {slitpaf, "450.1", NAN, PA},
        {slitpaf, "-270.1", NAN, PA},
        {slitpaf, "99999999999999999999999", NAN, PA},
        {slitpaf, "1.2.3", NAN, nonum("Slit Pos. Ang.")},
        {slitpaf, "12x", NAN, nonum("Slit Pos. Ang.")},
        {ordfield, "2", 2, ""},
        {ordfield, "9", 9, ""},
        {ordfield, "10", NAN, ORDER},
        {ordfield, "0", NAN, ORDER},  // the file holds no order 0: it reads back as 1
        {ordfield, "7.9", 7, ""},
        {ordfield, "11", NAN, ORDER},
        // The orders below the first that a grating has, as the reader takes them.
        {ordfield, "-1", -1, ""},
        {ordfield, "-9", -9, ""},
        {ordfield, "-10", NAN, ORDER},
        {ordfield, "-0.5", NAN, strfmt(ORDER.c_str(), "-0.5")},
        {ordfield, "-99999999999", NAN, ORDER},
        {ordfield, "99999999999", NAN, ORDER},
        {ordfield, "", NAN, strfmt(ORDER.c_str(), "0")},
        {swidfield, "0.5", 0.5, ""},
        {swidfield, "3600", 3600, ""},
        {swidfield, "3600.01", NAN, WIDTH},
        {swidfield, "0", NAN, WIDTH},
        {swidfield, "-1", NAN, WIDTH},
        {swidfield, "", NAN, strfmt(WIDTH.c_str(), "0")},
        {swidfield, "x", NAN, nonum("Slit width")},
        {slafield, "0", 0, ""},
        {slafield, "3600", 3600, ""},
        {slafield, "-0.1", NAN, LENGTH},
        {slbfield, "4000", NAN, LENGTH},
        {slbfield, "", 0, ""},
        {rwidfield, "-1e9", NAN, HOLE},
        {rwidfield, "4", 4, ""},
        {rwidfield, "0", NAN, HOLE},
        {swidfield, "1.2.3", NAN, nonum("Slit width")},
        // A field without bounds takes any number, and says what is none.
        {mhpfield, "", 0, ""},
        // A passband of 5000 to 8000 and a detector range of 5500 to 7500.
        {redpbfld, "5000", NAN, "Passband red " + FLAT},
        {redpbfld, "5000.04", NAN, "Passband red " + FLAT},
        {redpbfld, "5000.1", 5000.1, ""},
        {blupbfld, "8000", NAN, "Passband blue " + FLAT},
        {blupbfld, "7500", NAN, "Passband blue " + FLATDET},
        {redpbfld, "5500", NAN, "Passband red " + FLATDET},
        {reddbfld, "5500", NAN, "Detector range red " + FLATDET},
        {reddbfld, "5000", 5000, ""},
        {bludbfld, "7500.01", NAN, "Detector range blue " + FLATDET},
        {mhpfield, "-7.5", -7.5, ""},
        {mhpfield, "x", NAN, nonum("MustHave")},
        {mhpfield, "1.2.3", NAN, nonum("MustHave")},
        // The bounds the reader takes OVERLAP, REPOBJ and REPREF lines within: an
        // overlap from minus the detector's width up to the width of the 10" slit's
        // spectrum at the hundredths, beyond which it turns inside out.
        {ovlfield, "84.64", 84.64, ""},
        {ovlfield, "-8192", -8192, ""},
        {ovlfield, "0", 0, ""},
        {ovlfield, "84.65", NAN, OVERLAP},
        {ovlfield, "100", NAN, OVERLAP},
        {ovlfield, "1e6", NAN, OVERLAP},
        {ovlfield, "-8192.01", NAN, OVERLAP},
        {robfield, "0", 0, ""},
        {robfield, "-1", NAN, uses("Repeat Obj")},
        {rrefield, "999", 999, ""},
        {rrefield, "-1", NAN, uses("Repeat Ref")},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(dw.fld[r.field].label) + " \"" + r.text + "\"");
        a->ra = 10 * H2R;
        a->dec = -30 * D2R;
        a->ha = 1;
        a->angle = 0;
        a->order = 2;
        a->default_slit = {0, RECTANGLE, 1, 5, 5, 0};
        a->reference_slit = {0, SQUARE, 5, 2.5, 2.5, 0};
        a->Pmusthave = -2;
        a->pb = {5000, 8000};
        a->pb2 = {5500, 7500};
        a->minsep = 2.5;
        a->reuseob = a->reuserf = 5;
        refresh_field(r.field);
        const double before = shown(r.field);
        const std::string text_before = field_text(r.field);
        testing::internal::CaptureStdout();
        type(r.field, r.text);
        const std::string said = testing::internal::GetCapturedStdout();
        if (std::isnan(r.value)) {
            EXPECT_EQ(shown(r.field), before);
            EXPECT_EQ(field_text(r.field), text_before);
        } else {
            EXPECT_NEAR(shown(r.field), r.value, 1e-9);
        }
        EXPECT_EQ(said, r.said.empty() ? "" : " ** " + strfmt(r.said.c_str(), r.text) + "\n");
    }
}

// The overlap is bounded by the observation's own spectra: a slit half as long
// turns its spectrum inside out at about half the overlap.
TEST_F(Designer, OverlapBoundedByTheSlitsSpectrum)
{
    open("VORAN_lc", "VORAN_600A");
    a->order = 2;
    a->pb = {5000, 8000};
    a->default_slit = {0, RECTANGLE, 1, 2.5, 2.5, 0};
    a->minsep = 2.5;
    testing::internal::CaptureStdout();
    type(ovlfield, "42.33");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ** Overlap pixels \"42.33\" is refused: the field takes -8192 to 42.32 pixels: minus the detector's "
              "width to the default slit's spectrum width.\n");
    EXPECT_EQ(a->minsep, 2.5);
    type(ovlfield, "42.32");
    EXPECT_EQ(a->minsep, -42.32);
}

// Numbers typed without Return are taken on the way out as Return takes them, when
// every field takes its own: a text a field refuses takes nothing over, is said
// and stays typed in its field; a field emptied keeps its value, its typing
// abandoned as Escape abandons it.
TEST_F(Designer, TypedWithoutReturnOnTheWayOut)
{
    open("VORAN_lc", "VORAN_600A");
    auto typing = [](fieldid x, const char* keys) {
        for (const char* k = keys; *k; ++k) gwx_EditKey(dw.fld[x].ew, *k == '<' ? 8 : *k, nullptr);
    };
    const double ra = a->ra, dec = a->dec, width = a->default_slit.width;
    const std::string dec_shown = field_text(DECfield);
    struct row {
        const char* what;
        std::vector<std::pair<fieldid, const char*>> typed;  // '<' is BackSpace
        taken result;
        const char* said;
    } rows[] = {
        {"refused", {{RAfield, "25"}, {swidfield, "1.5"}}, TAKE_REFUSED,
         " ** R.A. \"25\" is refused: the field takes 0 to 24 hours.\n"},
        {"no number", {{swidfield, "1.2.3"}}, TAKE_REFUSED, " ** Slit width \"1.2.3\" is no number.\n"},
        {"emptied", {{DECfield, "<"}}, TAKE_SAME, ""},
        {"taken", {{DECfield, "<"}, {swidfield, "1.5"}}, TAKE_EDITED, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        for (const auto& [x, keys] : r.typed) typing(x, keys);
        testing::internal::CaptureStdout();
        EXPECT_EQ(take_texts(), r.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), r.said);
        EXPECT_EQ(a->ra, ra);
        EXPECT_EQ(a->dec, dec);
        EXPECT_EQ(field_text(DECfield), dec_shown);
        EXPECT_EQ(GWX_TypedText(dw.fld[DECfield].ew), nullptr);
        EXPECT_EQ(a->default_slit.width, r.result == TAKE_EDITED ? 1.5 : width);
        for (const auto& [x, keys] : r.typed) {
            if (r.result == TAKE_REFUSED) {
                EXPECT_STREQ(GWX_TypedText(dw.fld[x].ew), keys) << keys;
            }
        }
        for (fieldid x : {RAfield, swidfield}) GWX_AbandonEditWindow(dw.fld[x].ew);
        a->default_slit.width = width;
    }
}

// The name field keeps what the observation reader keeps of a FILENAME line: the
// file-name characters of the last path component, so that a save stays in the
// file's folder.
TEST_F(Designer, NameFieldTakesTheFileNameRule)
{
    open("VORAN_lc", "VORAN_600A");
    const struct {
        const char* text;
        const char* kept;
        bool said;
    } rows[] = {
        {"../zz", "zz", true},   {"/tmp/a", "a", true},    {"a b.c", "abc", true}, {"x/..", "", true},
        {"ok+-_9", "ok+-_9", false}, {"abcdefghijkl", "abcdefgh", false}, {"", "", false},
    };
    for (const auto& r : rows) {
        testing::internal::CaptureStdout();
        type(datafile, r.text);
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(a->fname, r.kept) << r.text;
        EXPECT_EQ(field_text(datafile), r.kept) << r.text;
        EXPECT_EQ(said, r.said ? strfmt(" ** Observ. File \"%s\" is no plain file name; \"%s\" is used.\n", r.text,
                                        r.kept)
                               : "")
            << r.text;
    }
    // Typed without Return, the name is taken when the file is saved.
    snprintf(dw.fld[datafile].ew->text, sizeof dw.fld[datafile].ew->text, "../zz");
    testing::internal::CaptureStdout();
    EXPECT_EQ(take_texts(), TAKE_EDITED);
    testing::internal::GetCapturedStdout();
    EXPECT_STREQ(a->fname, "zz");
    EXPECT_EQ(field_text(datafile), "zz");
    EXPECT_EQ(target(&f), dir.path("zz.obs"));
    ASSERT_TRUE(save("zz.obs")) << out;
    EXPECT_NE(joined(lines("zz.obs")).find("\nFILENAME  zz\n"), std::string::npos);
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

// The Order field is as wide as the widest order a disperser of the optics takes:
// "-58" of the echellette's 100 lines/mm in the bundled optics (it was one
// character, so "-19" showed as "-1"); four for a grating of 20 lines/mm; the two
// of "-9" with only dispersers that take any order, or none; eight at most. At its
// widest it stands with its label between the section's title and the N & S toggle.
TEST_F(Designer, TheOrderFieldShowsTheWidestOrderOfTheOptics)
{
    EXPECT_EQ(order_width(optics()), 3);
    EXPECT_EQ(order_width(nullptr), 2);
    const struct {
        const char* grating;
        int width;
    } rows[] = {{"Grating G20 20\n", 4}, {"Grating G0 0\nGrism D BK7 0 0\n", 2}, {"Grating G 0.0001\n", 8}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.grating);
        const std::string glass = "Glass BK7 5 -1.0108077e-2 2.2718929 1.0592509e-2 2.0816965e-4 -7.6472538e-6 "
                                  "4.9240991e-7\n";
        dir.write("optics.dat", glass + r.grating);
        testing::internal::CaptureStdout();
        element* gs = get_optic_data(dir.at("optics.dat").c_str(), 0);
        testing::internal::GetCapturedStdout();
        ASSERT_NE(gs, nullptr);
        EXPECT_EQ(order_width(gs), r.width);
        kill_elementq(gs);
    }
    open("VORAN_sc", "VORAN_grism_300");
    EXPECT_EQ(dw.fld[ordfield].width, 3);
    type(ordfield, "-19");
    EXPECT_EQ(a->order, -19);
    EXPECT_EQ(field_text(ordfield), "-19");
    dw.fld[ordfield].width = 8;
    const BlockPlace p = gwx_EditPlace(&dw.fld[ordfield]);
    const int label = Xloc(dw.fld[ordfield].xloc) + p.laboff, section_end = Xloc(1) + Xsize(4 * 19 + 2);  // "Instrument Details:"
    EXPECT_GT(label, section_end);
    EXPECT_LT(p.x + p.w, gwx_ButtonPlace(&dw.but[nsrfld], 0).x);
}

}  // namespace
