// The object files with use counts, byte for byte: a ring of every kind of record
// (edge positions, long names, every field and flag, comments of each class, drawn
// and hand-picked values) written as .obw and .obx against the text the writer has
// always given for it, kept in fixtures/objwrite.golden.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/constants.h"
#include "core/lists.h"
#include "engine/objlist.h"
#include "obstest.h"
#include "scratchdir.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Uniform in [0, 1) from the generator's raw words, the same with any library.
struct draw {
    // The fixed seed 5510 makes every run draw the same sequence. The golden file holds each drawn
    // value, so changing the seed, or the number or order of draws in drawn, changes the expected
    // text.
    std::mt19937_64 gen{5510};
    // The top 53 bits of the 64-bit word, times 2^-53, give an exact double in [0, 1) without any
    // library distribution. For example, the largest word gives (2^53 - 1) / 2^53, just under 1.
    double operator()() { return (gen() >> 11) * 0x1.0p-53; }
    // The cast truncates and the draw is below 1, so the result is always in 0..n-1; for example,
    // pick(4) with a draw of 0.99 gives 3.
    int pick(int n) { return static_cast<int>((*this)() * n); }
};

// An object at ra hours and dec degrees; sizes in arcseconds, angle in degrees.
struct rec {
    // May be null; add then drops the name mkobj stored, so the record has no name at all.
    const char* name;
    int type;
    double ra, dec;
    double pri;
    // use adds use times apri to the priority in add; flag holds OBF_ bits.
    int use, flag;
    int shape;
    double width, alen, blen, angle;
    const char* comment;
};

class ObjWrite : public testing::Test {
protected:
    // Built when the fixture is constructed, before SetUp fills it; TearDown hands it to kill_obs.
    Obs* ob = defobs(nullptr);
    // Stays zero until SetUp runs, so add gives zero-sized slits if called before then.
    double scale = 0;  // mm per arcsecond

    void SetUp() override
    {
        // The name is written through snprintf bounded by the size of the fname field, so it
        // cannot run past the buffer.
        snprintf(ob->fname, sizeof ob->fname, "%s", "mask01");
        ob->apri = 0.5;
        ob->dlevel = 0;
        // Angles are kept in radians; D2R converts from degrees.
        ob->angle = 20 * D2R;
        ob->nrbias = 5 * D2R;
        // edges and drawn feed these values back to add in rec units, so add multiplies the width
        // and lengths by scale again.
        ob->default_slit = {0, RECTANGLE, 1.2, 4.5, 3.25, 3 * D2R};
        // pushtxt takes the list so far as its second argument. The leading spaces are kept to put
        // them in the written header.
        ob->comments = pushtxt("  Built for tests", nullptr);
        ob->comments = pushtxt("second", ob->comments);
        // Focal length times ARCSEC gives the mm per arcsecond that add multiplies slit sizes by.
        scale = foclen(ob) * ARCSEC;
    }
    void TearDown() override { kill_obs(ob); }

    objq* add(const rec& r)
    {
        // mkobj is always given a string; a null rec name is handled by freeing and nulling the
        // stored name just after.
        objq* q = mkobj(r.name ? r.name : "", r.type, r.flag, false);
        if (!r.name) {
            free(q->dat.name);
            q->dat.name = nullptr;
        }
        // Hours to radians is PI/12 per hour, so 3.5 h becomes about 0.9163 rad.
        q->dat.ra = r.ra * PI / 12;
        q->dat.dec = r.dec * D2R;
        q->dat.basepri = r.pri;
        // The priority is the base priority plus use times apri; with pri 5, use 2 and apri 0.5 it
        // is 6.
        q->dat.priority = r.pri + r.use * ob->apri;
        q->use = r.use;
        // Width and lengths go from arcseconds to mm through scale, and the angle from degrees to
        // radians.
        q->islit = {0, r.shape, r.width * scale, r.alen * scale, r.blen * scale, r.angle * D2R};
        // With SetUp's values the shift is 20 + 90 - 5 = 105 degrees, so the "pa0" row stores -105
        // degrees in islit.
        if (r.flag & OBF_SKYPA) q->islit.angle -= ob->angle + HALFPI - ob->nrbias;
        // slit starts equal to islit, so the writer sees the same values in both.
        q->slit = q->islit;
        // The text is copied because drawn overwrites the string that r.comment points into on its
        // next pass.
        if (r.comment) q->dat.comment = strdup(r.comment);
        ob->ob = push_obj(q, ob->ob);
        return q;
    }

    // The records that show an edge each, in the units of rec.
    void edges()
    {
        const double inf = std::numeric_limits<double>::infinity();
        const slit& d = ob->default_slit;
        const slit& s = ob->reference_slit;
        // dt turns the default angle back into degrees, so that add's multiply by D2R restores the
        // stored value.
        const double dw = d.width, da = d.alen, db = d.blen, dt = d.angle / D2R;
        // Each row changes one field or a few fields from the "plain" row. Fields follow rec's
        // order: name, type, ra, dec, pri, use, flag, shape, width, alen, blen, angle, comment.
        const rec table[] = {
            {"plain", OBJ_OBJECT, 3.5, -27.5, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"negzero", OBJ_OBJECT, 0, -0.0, 5, 0, 0, RECTANGLE, dw, da, db, dt, "! Dec. -0"},
            {"tinyneg", OBJ_OBJECT, 1e-12, -1e-12, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"sec60", OBJ_OBJECT, 3 + 32 / 60.0 + 59.9996 / 3600, -(27 + 59 / 60.0 + 59.996 / 3600),
             5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"sec60b", OBJ_OBJECT, 23 + 59 / 60.0 + 59.99951 / 3600, 89.9999999, 5, 0, 0, RECTANGLE,
             dw, da, db, dt, nullptr},
            {"half", OBJ_OBJECT, 1 + 0.0125 / 3600, -(1 + 0.125 / 3600), 5, 0, 0, RECTANGLE, dw,
             da, db, dt, nullptr},
            {"pole", OBJ_OBJECT, 12, -90, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"big", OBJ_OBJECT, 1e9, 1e300, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"", OBJ_OBJECT, 1, 1, 5, 0, 0, RECTANGLE, dw, da, db, dt, "! empty name"},
            {nullptr, OBJ_OBJECT, 1, 1, 5, 0, 0, RECTANGLE, dw, da, db, dt, "! no name"},
            {"x", OBJ_OBJECT, 1, 1, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"ten_chars_", OBJ_OBJECT, 1, 1, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"eleven_char", OBJ_OBJECT, 1, 1, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"gal-\xc3\xa0\xc2\xa0", OBJ_OBJECT, 1, 1, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri-0", OBJ_OBJECT, 2, 2, -0.0, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri0", OBJ_OBJECT, 2, 2, 0, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri2.5", OBJ_OBJECT, 2, 2, 2.5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri-3", OBJ_OBJECT, 2, 2, -3, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri1e7", OBJ_OBJECT, 2, 2, 1e7, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri9999999", OBJ_OBJECT, 2, 2, 9999999, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri.5", OBJ_OBJECT, 2, 2, 9999999.5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri.3", OBJ_OBJECT, 2, 2, 0.1 + 0.2, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri1e-5", OBJ_OBJECT, 2, 2, 1e-5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pri1e300", OBJ_OBJECT, 2, 2, -1e300, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"priinf", OBJ_OBJECT, 2, 2, inf, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"prinan", OBJ_OBJECT, 2, 2, std::nan(""), 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pridef+", OBJ_OBJECT, 2, 2, std::nextafter(5.0, 9), 0, 0, RECTANGLE, dw, da, db, dt,
             nullptr},
            {"pridef7", OBJ_OBJECT, 2, 2, 5.0000004, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"pridef7b", OBJ_OBJECT, 2, 2, 5.0000005, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"use1", OBJ_OBJECT, 2, 2, 5, 1, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"use-1", OBJ_OBJECT, 2, 2, 5, -1, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"act0", OBJ_OBJECT, 2, 2, 5, 0, OBF_ACTIVE, RECTANGLE, dw, da, db, dt, nullptr},
            {"act-1", OBJ_OBJECT, 2, 2, 5, -1, OBF_ACTIVE, RECTANGLE, dw, da, db, dt, nullptr},
            {"actmax", OBJ_OBJECT, 2, 2, 5, INT_MAX, OBF_ACTIVE, RECTANGLE, dw, da, db, dt,
             nullptr},
            {"usemin", OBJ_OBJECT, 2, 2, 5, INT_MIN, 0, RECTANGLE, dw, da, db, dt, nullptr},
            {"w1.5", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, 1.5, da, db, dt, nullptr},
            {"w.12345", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, 0.123456, da, db, dt, nullptr},
            {"w+", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, dw * (1 + 1e-6), da, db, dt, nullptr},
            {"w++", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, dw * (1 + 1e-4), da, db, dt, nullptr},
            {"lengths", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, dw, 10, -2, dt, nullptr},
            {"zero", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, 0, 0, 0, 0, nullptr},
            {"circle", OBJ_OBJECT, 2, 2, 5, 0, 0, CIRCLE, 2, 1, 1, dt, nullptr},
            {"circle2", OBJ_OBJECT, 2, 2, 5, 0, 0, CIRCLE, 2, 1.5, 1, dt, nullptr},
            {"square", OBJ_OBJECT, 2, 2, 5, 0, 0, SQUARE, 3, 1.5, 1.5, dt, nullptr},
            {"cross", OBJ_OBJECT, 2, 2, 5, 0, 0, SPACED_CROSS, dw, da, db, dt, nullptr},
            {"shape7", OBJ_OBJECT, 2, 2, 5, 0, 0, 7, dw, da, db, dt, nullptr},
            {"tilt0", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, dw, da, db, 0, nullptr},
            {"tilt-0", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, dw, da, db, -0.0, nullptr},
            {"tilt12.5", OBJ_OBJECT, 2, 2, 5, 0, 0, RECTANGLE, dw, da, db, 12.5, nullptr},
            {"pa0", OBJ_OBJECT, 2, 2, 5, 0, OBF_SKYPA, RECTANGLE, dw, da, db, 0, nullptr},
            {"pa-33.3", OBJ_OBJECT, 2, 2, 5, 0, OBF_SKYPA, RECTANGLE, dw, da, db, -33.3, nullptr},
            {"pa123456", OBJ_OBJECT, 2, 2, 5, 0, OBF_SKYPA, RECTANGLE, dw, da, db, 123456, nullptr},
            {"star", OBJ_REFERENCE, 4, 4, -2.5, 0, OBF_ACTIVE, s.shape, s.width, s.alen, s.blen,
             0, "! V=16.2"},
            {"star2", OBJ_REFERENCE, 4, 4, 3, 2, 0, RECTANGLE, 4, 2, 2, 5, nullptr},
            {"area", OBJ_AREA, 5, 5, 5, 0, OBF_ACTIVE, RECTANGLE, 8, 20, 15, dt, nullptr},
            {"gap", OBJ_GAP, 5, 5, -9.99e99, 0, OBF_ACTIVE, RECTANGLE, 8, 20, 15, 0, nullptr},
            {"odd", OBJ_UNKNOWN, 5, 5, 5, 0, OBF_ACTIVE, RECTANGLE, dw, da, db, dt, nullptr},
            {"odd9", 9, 5, 5, 5, 0, 0, RECTANGLE, dw, da, db, dt, nullptr},
        };
        // Each row becomes one object pushed onto ob->ob.
        for (const rec& r : table) add(r);
        // The name is 300 characters long. The comment has 400 characters, then more text after
        // it.
        std::string longname(300, 'n'), longnote = "! " + std::string(400, 'z') + " @bogus 1 2";
        objq* q = add({longname.c_str(), OBJ_OBJECT, 6, -6, 1, 0, OBF_ACTIVE, RECTANGLE, dw, da,
                       db, dt, longnote.c_str()});
        // The three notes are chained through pushtxt's second argument, and one of them is empty.
        // postcom gets a single line.
        q->dat.precom = pushtxt("first note", nullptr);
        q->dat.precom = pushtxt("", q->dat.precom);
        q->dat.precom = pushtxt("second note", q->dat.precom);
        q->dat.postcom = pushtxt("after it", nullptr);
        // This reference has flag 0, so it is not active, and its comment starts with '#'.
        q = add({"comments", OBJ_REFERENCE, 6, -6, 1, 0, 0, RECTANGLE, 1, 1, 1, 1, "#hash"});
        q->dat.precom = pushtxt("inactive star's note", nullptr);
    }

    // Records as lists hold them, every field drawn: positions anywhere, a few
    // priorities and slits, now and then a comment.
    void drawn(int n)
    {
        // A fresh generator on each call means drawn always starts from seed 5510.
        draw u;
        const slit& d = ob->default_slit;
        const int types[] = {OBJ_OBJECT, OBJ_OBJECT, OBJ_OBJECT, OBJ_REFERENCE, OBJ_AREA};
        const double pris[] = {1, 2, 3, -3, 4.5, 0.25, 5, 17, 2.75};
        const double widths[] = {1.2, 1.2, 1.2, 0.8, 1.5, 1.0, 2};
        std::string name, note;
        for (int i = 0; i < n; ++i) {
            name = "d" + std::to_string(i);
            // pick(60)/10 runs from 0.0 to 5.9, so R runs from 18 to 23.9. to_string prints six
            // decimals, for example "! R=20.300000".
            note = "! R=" + std::to_string(18 + u.pick(60) / 10.0);
            // OBJ_OBJECT is listed three times, so it is chosen for about three draws in five.
            int type = types[u.pick(5)];
            bool skypa = u() < 0.1;
            // A braced list evaluates its items left to right, so the draws follow field order.
            // use = pick(4) - 1 runs from -1 to 2 and shape from 0 to 3. Each conditional makes a
            // second draw only when its test fails.
            rec r{name.c_str(), type, u() * 24, u() * 180 - 90, pris[u.pick(9)], u.pick(4) - 1,
                  (u() < 0.3 ? OBF_ACTIVE : 0) | (skypa ? OBF_SKYPA : 0), u.pick(4),
                  widths[u.pick(7)], u() < 0.8 ? d.alen : u() * 20, u() < 0.8 ? d.blen : u() * 20,
                  u() < 0.8 ? d.angle / D2R : u() * 360 - 180, u() < 0.5 ? note.c_str() : nullptr};
            // About 70% of references take the reference slit, with the angle set to 0.
            if (type == OBJ_REFERENCE && u() < 0.7) {
                const slit& s = ob->reference_slit;
                r.shape = s.shape;
                r.width = s.width;
                r.alen = s.alen;
                r.blen = s.blen;
                r.angle = 0;
            }
            add(r);
        }
    }

    // The file write_objq makes.
    std::string written(int fx)
    {
        FILE* f = tmpfile();
        write_objq(f, ob, fx);
        // After the write, ftell gives the byte count, which sizes the buffer before the file is
        // rewound and read back.
        std::string s(static_cast<std::size_t>(ftell(f)), '\0');
        rewind(f);
        // The string is trimmed to what fread actually returned, in case it read fewer bytes.
        s.resize(fread(&s[0], 1, s.size(), f));
        fclose(f);
        return s;
    }
};

// What c92fdfa's writer gave for this ring: every line, every byte.
TEST_F(ObjWrite, FilesAsAlwaysWritten)
{
    edges();
    drawn(400);
    CaptureStdout();
    // fx 0 and 1 give the two files; the "==" lines in the golden text mark where each one begins.
    std::string text = "== .obw\n" + written(0) + "== .obx\n" + written(1);
    // The writer must print nothing to stdout.
    EXPECT_EQ(GetCapturedStdout(), "");
    std::string golden = slurp(VQ_TEST_SRC "/engine/fixtures/objwrite.golden");
    // On a mismatch, only the first line that differs is reported, rather than the whole text.
    if (text == golden) return;
    std::size_t at = 0;
    while (at < text.size() && at < golden.size() && text[at] == golden[at]) ++at;
    // from is the start of the line that holds at. For "a\nbX" against "a\nbY", at is 3, the
    // newline is found at 1, and from is 2.
    std::size_t from = text.rfind('\n', at == 0 ? 0 : at - 1);
    from = from == std::string::npos || at == 0 ? 0 : from + 1;
    auto line_of = [from](const std::string& s) {
        // When the last line has no newline, find returns npos, and substr takes the rest of the
        // string.
        return s.substr(from, s.find('\n', from) - from);
    };
    // The line number is the count of newlines before from, plus one.
    FAIL() << "line " << 1 + std::count(text.begin(), text.begin() + from, '\n')
           << ":\n got: " << line_of(text) << "\nwant: " << line_of(golden);
}

}  // namespace
