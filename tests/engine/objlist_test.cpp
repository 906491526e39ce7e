// Object lists and the object files with use counts: records into objects, the
// line kinds and comment classes, refusals that name file and line, the .obw and
// .obx files read back as lists, the ring split and the guide-star text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/files.h"
#include "scratchdir.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "engine/objlist.h"
#include "engine/textline.h"
#include "obstest.h"
#include "ringtest.h"
#include "signing/settings.h"
#include "signing/status.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

// Mm per arcsecond at the focal length used without a telescope, 71089.123 mm.
constexpr double SCALE = 71089.123 * 4.84813681109536e-6;

// The file without its status line, which begins with a NUL byte.
std::string content(const std::string& path)
{
    std::string s = slurp(path);
    return s.substr(0, s.find('\0'));
}

// Files of dir that look like the temporary files of the writer ("mask01.obw.XXXXXX").
int temporaries(const std::string& dir)
{
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        n += e.path().filename().string().rfind("mask01.ob", 0) == 0 &&
             e.path().filename().string().size() > 10;
    return n;
}

class ObjList : public testing::Test {
protected:
    scratchdir dir;
    Obs* ob = defobs(nullptr);
    objq* ring = nullptr;
    std::string path, out, err;

    void SetUp() override
    {
        setenv("VQ_FTPBASE", "", 1);
        vq_settings_load();
        snprintf(ob->fname, sizeof ob->fname, "%s", "mask01");
        ob->apri = 0.5;
        ob->dlevel = 0;
    }
    void TearDown() override
    {
        kill_objq(ring);
        kill_obs(ob);
    }

    // Reads text as the list test.cat; stdout goes to `out`, stderr to `err`.
    objq* read(const std::string& text, const char* name = "test.cat")
    {
        ring = kill_objq(ring);
        path = dir.write(name, text);
        FILE* f = fopen(path.c_str(), "r");
        CaptureStdout();
        CaptureStderr();
        ring = read_objectlist(f, ob);
        err = GetCapturedStderr();
        out = GetCapturedStdout();
        fclose(f);
        return ring;
    }
    std::string at(int line) { return "   -- " + path + " line " + std::to_string(line) + ".\n"; }
    // The field centre from "<R.A. hours> <Dec. degrees>", each as posvalue reads it.
    void centre(const std::string& radec)
    {
        ob->ra = posvalue(radec.substr(0, radec.find(' ')).c_str()) * H2R;
        ob->dec = posvalue(radec.substr(radec.find(' ') + 1).c_str()) * D2R;
    }
    // The record between two good ones refuses the list with said and its line;
    // the others are read.
    void expect_refused(const std::string& record, const std::string& said)
    {
        ob->Flag = 0;
        read("@ok 1 2\n" + record + "\n@ok2 3 4\n");
        EXPECT_EQ(out, said + at(2)) << record;
        EXPECT_TRUE(ob->Flag & OF_REFUSED) << record;
        ASSERT_EQ(members(ring).size(), 2u) << record;
        EXPECT_STREQ(members(ring)[1]->dat.name, "ok2") << record;
    }
};

// Expected object of one record: sizes in arcseconds, angle in degrees.
struct expect {
    int type;
    double pri, basepri;
    int use;
    double width;
    int shape;
    double alen, blen, angle;
    int flag, cflag;
};

void check(const objq* q, const expect& e, const std::string& text)
{
    SCOPED_TRACE(text);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->type, e.type);
    EXPECT_DOUBLE_EQ(q->dat.priority, e.pri);
    EXPECT_DOUBLE_EQ(q->dat.basepri, e.basepri);
    EXPECT_EQ(q->use, e.use);
    EXPECT_NEAR(q->slit.width, e.width * SCALE, 1e-12);
    EXPECT_EQ(q->slit.shape, e.shape);
    EXPECT_NEAR(q->slit.alen, e.alen * SCALE, 1e-12);
    EXPECT_NEAR(q->slit.blen, e.blen * SCALE, 1e-12);
    EXPECT_NEAR(q->slit.angle, e.angle * D2R, 1e-12);
    EXPECT_EQ(q->flag, e.flag);
    EXPECT_EQ(q->cflag, e.cflag);
    EXPECT_EQ(memcmp(&q->slit, &q->islit, sizeof q->slit), 0);
    EXPECT_EQ(q->sfx, -1);
    EXPECT_EQ(q->val, nullptr);
}

TEST_F(ObjList, RecordsIntoObjects)
{
    // Defaults: targets and areas 1" RECTANGLE 6" 6", priority 5; alignment stars the
    // 5" SQUARE, priority -2.5; EXPRI 0.5.
    struct row {
        const char* text;
        expect e;
        std::function<void(Obs*)> setup = nullptr;
    } rows[] = {
        {"@star1 10:20:30 -45:30:00 3 2 1.5", {1, 4, 3, 2, 1.5, 2, 6, 6, 0, 0, 0}},
        {"@star1 10:20:30 -45:30:00 Use=2 Pri=3 Width=1.5", {1, 4, 3, 2, 1.5, 2, 6, 6, 0, 0, 0}},
        {"@star1 10:20:30 -45:30:00 Pri=3 Use=2.9", {1, 4, 3, 2, 1, 2, 6, 6, 0, 0, 0}},
        {"@ab 1 2 1 1", {1, 1.5, 1, 1, 1, 2, 6, 6, 0, 0, 0}},
        {"@ab 1 2 1 1.0", {1, 1, 1, 0, 1, 2, 6, 6, 0, 0, 0}},
        {"@ab 1 2 4 0 1.2 2 3 4 10", {1, 4, 4, 0, 1.2, 2, 3, 4, 10, 0, 0}},
        {"@ab 1 2 Shape=box Width=2", {1, 5, 5, 0, 2, 1, 1, 1, 0, 0, 0}},
        {"@ab 1 2 Width=5 Shape=hole", {1, 5, 5, 0, 5, 0, 2.5, 2.5, 0, 0, 0}},
        {"@ab 1 2 Shape=7", {1, 5, 5, 0, 1, 7, 6, 6, 0, 0, 0x40}},
        {"@ab 1 2 Shape=oval", {1, 5, 5, 0, 1, 2, 6, 6, 0, 0, 0x40}},
        {"@ab 1 2 Shape=-1", {1, 5, 5, 0, 1, 2, 6, 6, 0, 0, 0x40}},
        {"@ab 1 2 5 0 1 2 3 4 PA30", {1, 5, 5, 0, 1, 2, 3, 4, -60, 0x40, 0x400}},
        {"@ab 1 2 pa=50 Tilt=10", {1, 5, 5, 0, 1, 2, 6, 6, 10, 0, 0}},
        {"@ab 1 2 Tilt=10 PA=100", {1, 5, 5, 0, 1, 2, 6, 6, 0, 0x40, 0},
         [](Obs* o) { o->angle = 20 * D2R, o->nrbias = 10 * D2R; }},
        {"*s 1 2", {2, -2.5, -2.5, 0, 5, 1, 2.5, 2.5, 0, 0, 0x4}},
        {"*st 1 2 Width=3", {2, -2.5, -2.5, 0, 3, 1, 1.5, 1.5, 0, 0, 0x2000}},
        {"*st 1 2 -1 3", {2, -1, -1, 3, 5, 1, 2.5, 2.5, 0, 0, 0}},
        {"Asky 1 2 Width=8 Alen=20 Blen=15", {4, 5, 5, 0, 8, 2, 20, 15, 0, 0, 0}},
        {"Btg 1 2 -12 3", {1, -10.5, -12, 3, 1, 2, 6, 6, 0, 0, 0x2}},
        {"@ab 1 2 3 -1", {1, 2.5, 3, -1, 1, 2, 6, 6, 0, 0, 0x1}},
        {"@ab 1 2 3 0 0.2", {1, 3, 3, 0, 0.2, 2, 6, 6, 0, 0, 0x10}},
        {"@ab 1 2 3 0 20", {1, 3, 3, 0, 20, 2, 6, 6, 0, 0, 0x20}},
        {"@ab 1 2 3 0 1 2 0 0.2", {1, 3, 3, 0, 1, 2, 0, 0.2, 0, 0, 0x200}},
        {"@ab 1 2 Al=0.2 Bl=0", {1, 5, 5, 0, 1, 2, 0.2, 0, 0, 0, 0x200}},
        // The length test is not made again when the width follows.
        {"@ab 1 2 Al=0.2 Bl=0.3 Width=0.4", {1, 5, 5, 0, 0.4, 2, 0.2, 0.3, 0, 0, 0x200}},
        {"@ab 1 2 Blen=5", {1, 5, 5, 0, 1, 2, 6, 5, 0, 0, 0x800},
         [](Obs* o) { o->dcb = 1; }},
        {"@ab 1 2 Alen=5", {1, 5, 5, 0, 1, 2, 5, 6, 0, 0, 0}, [](Obs* o) { o->dcb = 1; }},
        {"@ab 1 2 Tilt=3", {1, 5, 5, 0, 1, 2, 6, 6, 3, 0, 0x1000},
         [](Obs* o) { o->Flag |= OF_JEX; }},
        {"!. note\n@ab 1 2", {1, 5, 5, 0, 1, 2, 6, 6, 0, 0, 0x8}},
    };
    for (const row& r : rows) {
        ob->angle = ob->nrbias = ob->dca = ob->dcb = 0;
        ob->Flag = 0;
        if (r.setup) r.setup(ob);
        read(std::string(r.text) + "\n");
        check(ring, r.e, r.text);
        EXPECT_EQ(out + err, "") << r.text;
    }
}

// Values that are not numbers were skipped quietly as far as the run went: each
// refuses its record, named with file, line and value, and marks the observation as
// refused. Sizes are kept and flagged: a width of 0 or a negative length for the
// object checks, and (mended: such records were refused, and with them the whole
// observation) a size beyond a degree either way with CF_BEYOND, which placement
// takes off the mask. Only the sizes the record ends with count, and a circle's or
// square's lengths are its width's.
TEST_F(ObjList, SizesOutOfRangeAreKeptFlagged)
{
    for (const char* text : {"@ab 1 2 Width=nan", "@ab 1 2 3 0 1 2 inf"}) {
        ob->Flag = 0;
        read(std::string("@ok 1 2\n") + text + "\n@ok2 1 2 Width=3600 Al=-3600 Bl=0\n");
        EXPECT_EQ(members(ring).size(), 2u) << text;
        EXPECT_NE(out.find(" is not a finite number; the list is refused.\n" + at(2)), std::string::npos)
            << text << out;
        EXPECT_TRUE(ob->Flag & OF_REFUSED) << text;
    }
    struct kept {
        const char* text;
        int bits;  // the check bits of the sizes
    } flagged[] = {
        {"@ab 1 2 3 0 0", 0x10},
        {"@ab 1 2 Width=-1", 0x10},
        {"@ab 1 2 3 0 1 2 -1 0.2", 0x80},
        {"*ab 1 2 Al=0.2 Bl=-0.3", 0x100},
        {"@ab 1 2 Width=1e8", 0x20 | CF_BEYOND},
        {"@ab 1 2 Width=-3601", 0x10 | CF_BEYOND},
        {"@ab 1 2 3 0 1 2 -1e9 0.2", 0x80 | CF_BEYOND},
        {"Aab 1 2 Blen=3600.5", CF_BEYOND},
        {"@ab 1 2 Alen=1e300", CF_BEYOND},
        {"@ab 1 2 Width=3600 Al=-3600 Bl=3600", 0x20 | 0x80},
        {"@ab 1 2 Width=5000 Width=1", 0},
        {"@ab 1 2 Shape=circle Alen=5000", 0},
    };
    const int sizes = 0x10 | 0x20 | 0x80 | 0x100 | CF_BEYOND;
    for (const kept& k : flagged) {
        ob->Flag = 0;
        read(std::string(k.text) + "\n");
        EXPECT_EQ(out, "") << k.text;
        EXPECT_EQ(ob->Flag & OF_REFUSED, 0) << k.text;
        ASSERT_EQ(members(ring).size(), 1u) << k.text;
        EXPECT_EQ(members(ring)[0]->cflag & sizes, k.bits) << k.text;
    }
}

// A word in a number's place reads as 0, as the record's format has it, and is now
// said with its field, file and line (mended: silently, so that "Width 1.2" without
// '=' left a slit of width 0). A number with more after it: RecordsReadInPartAreRefused.
TEST_F(ObjList, WordsReadAsZeroAreSaid)
{
    struct row {
        const char* text;
        const char* token;
        const char* field;
        double width;  // arcsec
        double pri;
    } rows[] = {
        {"@ab 1 2 1 0 Width", "Width", "width", 0, 1},
        {"@ab 1 2 Pri 1.5", "Pri", "priority", 1.5, 0},
        {"@ab 1 2 3 x", "x", "use count", 1, 3},
        {"@ab 1 2 Width=abc", "abc", "width", 0, 5},
        {"@ab 1 2 Pri=2 Width", "Width", "width", 0, 2},
        {"@ab 1 2 Alen=", "", "alen", 1, 5},
        {"@ab 1 2 Tilt=-", "-", "tilt", 1, 5},
        {"@ab 1 2 3 0 1 2 5 5 PA", "", "position angle", 1, 3},
    };
    for (const row& r : rows) {
        read(std::string("@ok 1 2 3 0 1.5\n") + r.text + "\n");
        ASSERT_EQ(members(ring).size(), 2u) << r.text;
        EXPECT_EQ(out, std::string(" ** Object ab: \"") + r.token + "\" is no number; its " + r.field +
                           " is read as 0.\n" + at(2))
            << r.text;
        EXPECT_EQ(ob->Flag & OF_REFUSED, 0) << r.text;
        const objq* q = members(ring)[1];
        EXPECT_NEAR(q->slit.width, r.width * SCALE, 1e-12) << r.text;
        EXPECT_DOUBLE_EQ(q->dat.basepri, r.pri) << r.text;
        EXPECT_NEAR(members(ring)[0]->slit.width, 1.5 * SCALE, 1e-12);
    }
}

// Mended: a field read only in part was taken as the number at its start, so that a
// name holding a blank byte (a stray 0xC2, 0xA0) shifted every field after it and
// made another record: "@t3g<C2>004" became the target t3g at 4 hours with the
// priority -34 of its declination. Such a record is refused, named with its field,
// file and line, and the observation marked; 0xA0 and 0xC2 alone stay blanks.
// Numbers are decimal: "0x10" was read whole as 16. The message once said "record
// skipped", and then the whole observation was refused.
TEST_F(ObjList, RecordsReadInPartAreRefused)
{
    struct row {
        const char* text;
        const char* token;
        const char* field;
    } rows[] = {
        {"@t3g\xC2" "004    22:58:49.64 -34:48:07.3  1", "-34:48:07.3", "priority"},
        {"@t3g\xC2\xA0" "004    22:58:49.64 -34:48:07.3", "-34:48:07.3", "priority"},
        {"@ab 1 2 3 0 1.5x", "1.5x", "width"},
        {"@ab 1 2 Pri=3abc", "3abc", "priority"},
        {"@ab 1 2 3 0 1 1.2", "1.2", "shape"},
        {"@ab 1 2 Shape=2b", "2b", "shape"},
        {"@ab 1 2 3 0 1 2 3 4 PA30deg", "30deg", "position angle"},
        {"@ab 1 2 3 2:1", "2:1", "use count"},
        {"@ab 1 2 Pri=0x10", "0x10", "priority"},
        {"@ab 1 2 3 0 0x1p1", "0x1p1", "width"},
    };
    for (const row& r : rows) {
        const std::string name = std::string(r.text).substr(1, std::string(r.text).find_first_of(" \xC2") - 1);
        expect_refused(r.text, " ** Object " + name + ": \"" + r.token + "\" is read only in part as its " +
                                   r.field + "; the list is refused.\n");
    }
    // The blank bytes part fields that read whole.
    ob->Flag = 0;
    read("@ab\xC2\xA0" "10:00:00\xA0-45:00:00\xC2" "3\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(ob->Flag & OF_REFUSED, 0);
    ASSERT_EQ(members(ring).size(), 1u);
    EXPECT_DOUBLE_EQ(ring->dat.basepri, 3);
}

// Mended: a position was taken as far as it read, so that a decimal comma cut
// 03:32:11,99 at 03:32:11, a Unicode minus (as copied from a document) gave Dec.
// +00:40:24.9, "3h32m51.63s" 3 hours and "abc" 0. A position that does not read
// whole, as a decimal or as colon-separated fields after one sign, refuses the list.
TEST_F(ObjList, PositionsNotReadWholeAreRefused)
{
    struct row {
        const char* text;
        const char* token;
        const char* what;
    } rows[] = {
        {"@v1g001 03:32:11,99 -27:50:34.1", "03:32:11,99", "R.A."},
        {"@v1g002 03:32:39.34 \xE2\x88\x92" "27:40:24.9", "\xE2\x88\x92" "27:40:24.9", "Dec."},
        {"@v1g005 3h32m51.63s -27d43m03.7s", "3h32m51.63s", "R.A."},
        {"@v1g003 03:33;00.02 -27:44:47.6", "03:33;00.02", "R.A."},
        {"@v1g009 abc -27:48:32.8", "abc", "R.A."},
        {"@ab 0x3 -27", "0x3", "R.A."},
        {"@ab 3 -inf", "-inf", "Dec."},
        {"@ab 1 2:nan", "2:nan", "Dec."},
        {"@ab 03::11 -27", "03::11", "R.A."},
        {"@ab 03:32: -27", "03:32:", "R.A."},
        {"@ab 03:32 -27:-50", "-27:-50", "Dec."},
        {"@ab 03:32 +-27", "+-27", "Dec."},
    };
    for (const row& r : rows) {
        const std::string name = std::string(r.text).substr(1, std::string(r.text).find(' ') - 1);
        expect_refused(r.text, " ** Object " + name + ": \"" + r.token + "\" does not read as its " + r.what +
                                   " (a decimal number or colon-separated fields); the list is refused.\n");
    }
    // What reads whole is taken: a sign on the first field, any number of fields,
    // decimals with exponents, degrees of R.A. after RADEGREE.
    ob->Flag = 0;
    read("@a 03:32:39.34 +27:40:24.9\n@b +0:30 -.5\n@c 1.5e1 -27:30:0:36\n&RADEGREE\n@d 150:30 -1e1\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(ob->Flag & OF_REFUSED, 0);
    auto m = members(ring);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_NEAR(m[0]->dat.dec, (27 + 40 / 60.0 + 24.9 / 3600) * D2R, 1e-15);
    EXPECT_NEAR(m[1]->dat.ra, 0.5 * H2R, 1e-15);
    EXPECT_NEAR(m[1]->dat.dec, -0.5 * D2R, 1e-15);
    EXPECT_NEAR(m[2]->dat.ra, 15 * H2R, 1e-15);
    EXPECT_NEAR(m[2]->dat.dec, -(27.5 + 0.01 / 60) * D2R, 1e-15);
    EXPECT_NEAR(m[3]->dat.ra, (150.5 / 15) * H2R, 1e-15);
    EXPECT_NEAR(m[3]->dat.dec, -10 * D2R, 1e-15);
}

// Mended: a position that names no place in the sky was taken with status 0: R.A.
// 25:00:00, Dec. +91, decimal degrees in an hours list (R.A. 53 h), minutes or
// seconds of 60 and above ("03:32:1199", a point left out, was 03:51:59). Each
// refuses the list with its field; an R.A. above 24 hours is told the RADEGREE
// line. Seconds of exactly 60, to which catalogues round, are the next minute,
// told; 24 hours (what the object files write within half a millisecond of it),
// 360 degrees after RADEGREE and the poles are taken.
TEST_F(ObjList, PositionsBeyondTheSkyAreRefused)
{
    const std::string hours = "0 to 24 hours";
    const std::string degrees_hint = hours + "; an R.A. in degrees needs the RADEGREE line before it";
    struct row {
        const char* text;
        const char* token;
        const char* what;
        std::string why;  // in parentheses after the field
        bool range;       // out of range, else minutes or seconds of 60 or more
    } rows[] = {
        {"@ab 25:00:00 -27:00:00", "25:00:00", "R.A.", degrees_hint, true},
        {"@ab 53.1179 -27.8092", "53.1179", "R.A.", degrees_hint, true},
        {"@ab 24:00:00.01 -27", "24:00:00.01", "R.A.", degrees_hint, true},
        {"@ab -0:30 -27", "-0:30", "R.A.", hours, true},
        {"@ab 03:32:11 +91:00:00", "+91:00:00", "Dec.", "-90 to +90 degrees", true},
        {"@ab 03:32:11 -90:00:00.5", "-90:00:00.5", "Dec.", "-90 to +90 degrees", true},
        {"@ab 03:32:1199 -27:50:34", "03:32:1199", "R.A.", "1199", false},
        {"@ab 03:60:11.99 -27", "03:60:11.99", "R.A.", "60", false},
        {"@ab 03:60 -27", "03:60", "R.A.", "60", false},
        {"@ab 03:32:60.5 -27", "03:32:60.5", "R.A.", "60.5", false},
        {"@ab 03:32:11 -27:75:34", "-27:75:34", "Dec.", "75", false},
        {"@ab 03:32:11 -27:50:34:60", "-27:50:34:60", "Dec.", "60", false},
    };
    for (const row& r : rows)
        expect_refused(r.text, std::string(" ** Object ab: \"") + r.token +
                                   (r.range ? "\" is out of range as its " + std::string(r.what) + " (" + r.why
                                            : "\" does not read as its " + std::string(r.what) +
                                                  " (minutes and seconds below 60, not \"" + r.why + "\"") +
                                   "); the list is refused.\n");
    ob->Flag = 0;
    read("&RADEGREE\n@ab 360.01 -27\n");
    EXPECT_EQ(out, " ** Object ab: \"360.01\" is out of range as its R.A. (0 to 360 degrees after the RADEGREE line);"
                   " the list is refused.\n" + at(2));
    EXPECT_EQ(ring, nullptr);
    EXPECT_TRUE(ob->Flag & OF_REFUSED);

    ob->Flag = 0;
    read("@a 24:00:00 +90\n@b 0 -90:00:00\n@c 23:59:60 -89:59:60\n&RADEGREE\n@d 360 -0:0:60.0\n");
    EXPECT_EQ(out, " * Object c: \"23:59:60\" holds 60 seconds as its R.A.; read as the next minute.\n" + at(3) +
                       " * Object c: \"-89:59:60\" holds 60 seconds as its Dec.; read as the next minute.\n" + at(3) +
                       " * Object d: \"-0:0:60.0\" holds 60 seconds as its Dec.; read as the next minute.\n" + at(5));
    EXPECT_EQ(ob->Flag & OF_REFUSED, 0);
    auto m = members(ring);
    ASSERT_EQ(m.size(), 4u);
    for (const objq* q : {m[0], m[2], m[3]}) EXPECT_NEAR(q->dat.ra, 24 * H2R, 1e-15) << q->dat.name;
    EXPECT_NEAR(m[0]->dat.dec, 90 * D2R, 1e-15);
    EXPECT_NEAR(m[1]->dat.dec, -90 * D2R, 1e-15);
    EXPECT_NEAR(m[2]->dat.dec, -90 * D2R, 1e-15);
    EXPECT_NEAR(m[3]->dat.dec, -1 / 60.0 * D2R, 1e-15);
}

// Mended: "03 32 11.99 -27 50 34", as catalogues print positions, was read as R.A.
// 3 h, Dec. +32, priority 11.99, use -27, width 50 and shape 34, or with decimal
// seconds refused as a shape; so were one-digit minutes or seconds and a Dec.
// without seconds when the Dec. has its sign. The form is refused with its colon
// form, with a field centre or without. Records read as meant keep being read:
// decimal hours and degrees, the positional fields of single digits the format's
// examples hold, RADEGREE degrees.
TEST_F(ObjList, PositionsWithBlanksForColonsAreRefused)
{
    struct row {
        const char* text;
        const char* fields;
        const char* colons;
    } rows[] = {
        {"@ab 03 32 11.99 -27 50 34", "03 32 11.99 -27 50 34", "03:32:11.99 -27:50:34"},
        {"@ab 03 32 11.99 -27 50 34.1  1 0 1.5", "03 32 11.99 -27 50 34.1", "03:32:11.99 -27:50:34.1"},
        {"@ab 3 02 05 +05 07 00.", "3 02 05 +05 07 00.", "3:02:05 +05:07:00."},
        {"@ab 23 59 60 90 00 00", "23 59 60 90 00 00", "23:59:60 90:00:00"},
        {"@ab 03 32 11.99 -27 5 34", "03 32 11.99 -27 5 34", "03:32:11.99 -27:05:34"},
        {"@ab 03 2 11.99 -27 5 34", "03 2 11.99 -27 5 34", "03:02:11.99 -27:05:34"},
        {"@ab 22 58 49.36 -34 47 -3", "22 58 49.36 -34 47", "22:58:49.36 -34:47"},
        {"@ab 03 32 11.99 +05 50 Pri=2", "03 32 11.99 +05 50", "03:32:11.99 +05:50"},
    };
    for (const row& r : rows)
        expect_refused(r.text, std::string(" ** Object ab: \"") + r.fields +
                                   "\" reads as a position written with blanks for colons; write it as " + r.colons +
                                   "; the list is refused.\n");
    ob->Flag = 0;
    read("&RADEGREE\n@ab 053 02 59.85 -27 50 34\n");
    EXPECT_EQ(out, " ** Object ab: \"053 02 59.85 -27 50 34\" reads as a position written with blanks for colons;"
                   " write it as 053:02:59.85 -27:50:34; the list is refused.\n" + at(2));

    // Read as before: each field where the record's format puts it.
    struct kept {
        const char* text;
        double ra, dec;  // hours, degrees
        double pri;
        int use;
        double width;
        int shape;
    } taken[] = {
        {"@star1 10:20:30 -45:30:00 3 2 1.5", 10 + 20 / 60.0 + 30 / 3600.0, -45.5, 3, 2, 1.5, 2},
        {"@ab 1 2 1 1", 1, 2, 1, 1, 1, 2},
        {"@ab 1 2 3 0 1 2 0 0.2", 1, 2, 3, 0, 1, 2},
        {"@ab 10 20 30 45 10 2", 10, 20, 30, 45, 10, 2},
        {"@ab 24 32 11.99 -27 50 34", 24, 32, 11.99, -27, 50, 34},
        {"@ab 03 32 11.99 -91 50 34", 3, 32, 11.99, -91, 50, 34},
        {"@ab 3.5367 -27.8428 1 0 1.5", 3.5367, -27.8428, 1, 0, 1.5, 2},
        {"@ab 03 32:11.99 -27 50 34.1 -3", 3, 32 + 11.99 / 60, -27, 50, 34.1, 2},
        {"@v1g003 03:33:00.02 -27:44:47.6 Pri=2 Use=1", 3 + 33 / 60.0 + 0.02 / 3600, -(27 + 44 / 60.0 + 47.6 / 3600),
         2, 1, 1, 2},
    };
    for (const kept& k : taken) {
        read(std::string(k.text) + "\n");
        ASSERT_EQ(members(ring).size(), 1u) << k.text << out;
        EXPECT_EQ(out, "") << k.text;
        EXPECT_NEAR(ring->dat.ra, k.ra * H2R, 1e-15) << k.text;
        EXPECT_NEAR(ring->dat.dec, k.dec * D2R, 1e-15) << k.text;
        EXPECT_DOUBLE_EQ(ring->dat.basepri, k.pri) << k.text;
        EXPECT_EQ(ring->use, k.use) << k.text;
        EXPECT_NEAR(ring->slit.width, k.width * SCALE, 1e-12) << k.text;
        EXPECT_EQ(ring->slit.shape, k.shape) << k.text;
    }
    read("&RADEGREE\n@b1m004      84.58711  -69.12307  3 1                      ! V=15.59 B2V\n"
         "@ab 150 30 3 2 10 2\n");
    EXPECT_EQ(out, "");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_NEAR(m[0]->dat.ra, 84.58711 / 15 * H2R, 1e-15);
    EXPECT_EQ(m[0]->use, 1);
    EXPECT_NEAR(m[1]->dat.ra, 10 * H2R, 1e-15);
    EXPECT_DOUBLE_EQ(m[1]->dat.basepri, 3);
}

// Mended: positions written with blanks in the shorter and looser forms catalogues
// print were read as other fields with status 0, each target moved off the mask
// (carried into the .obw as Use=-27, Width=50): the Dec. without seconds, one-digit
// minutes or seconds, a colon R.A. with a blank Dec., decimal minutes. Each is
// refused with its colon form where the record as written lies off the field and,
// read with colons for blanks, lands on it; after RADEGREE an R.A. in hours is
// shown as the decimal degrees the list reads.
TEST_F(ObjList, BlankPositionsThatLandOnlyWithColonsAreRefused)
{
    const std::string v1 = "03:32:11.99 -27:50:34.1";
    struct row {
        std::string centre;
        bool degrees;  // a RADEGREE line before the record
        const char* text;
        const char* fields;
        const char* colons;
    } rows[] = {
        {v1, false, "@ab 03 32 11.99 -27 50  1", "03 32 11.99 -27 50 1", "03:32:11.99 -27:50:01"},
        {"22:58:49.36 -34:47:50.9", false, "@ab 22 58 49.36 -34 47 -3", "22 58 49.36 -34 47", "22:58:49.36 -34:47"},
        {"03:02:11.99 -27:05:34", false, "@ab 03 2 11.99 -27 5 34", "03 2 11.99 -27 5 34", "03:02:11.99 -27:05:34"},
        {v1, false, "@ab 03 32 1.99 -27 50 4", "03 32 1.99 -27 50 4", "03:32:01.99 -27:50:04"},
        {v1, false, "*ab 03:32:11.99 -27 50 34.1 1", "03:32:11.99 -27 50 34.1", "03:32:11.99 -27:50:34.1"},
        {v1, false, "@ab 03 32 11.99 -27:50:34.1 1", "03 32 11.99 -27:50:34.1", "03:32:11.99 -27:50:34.1"},
        {v1, false, "@ab 03 32.2 -27 50.6 2", "03 32.2 -27 50.6", "03:32.2 -27:50.6"},
        {"05:38:54.47 -69:07:11.7", true, "@ab 05 38 54.47 -69 07 11.7 1", "05 38 54.47 -69 07 11.7",
         "84.72696 -69:07:11.7"},
        {"05:38:54.47 -69:07:11.7", true, "@ab 084 43 37 -69 7 11.7", "084 43 37 -69 7 11.7", "084:43:37 -69:07:11.7"},
        // An R.A. that mixes a blank and a colon was read as R.A. 3 h, Dec. +32:11.99
        // and the Dec.'s degrees and minutes as priority and use count.
        {v1, false, "@ab 03 32:11.99 -27 50 34.1 -3", "03 32:11.99 -27 50 34.1", "03:32:11.99 -27:50:34.1"},
        {v1, false, "@ab 03:32 11.99 -27 50 34.1 -3", "03:32 11.99 -27 50 34.1", "03:32:11.99 -27:50:34.1"},
        {v1, false, "@ab 03 32:11.99 -27 50 Pri=2", "03 32:11.99 -27 50", "03:32:11.99 -27:50"},
        {"05:38:54.47 -69:07:11.7", true, "@ab 05 38:54.47 -69 07 11.7 1", "05 38:54.47 -69 07 11.7",
         "84.72696 -69:07:11.7"},
    };
    for (const row& r : rows) {
        centre(r.centre);
        ob->Flag = 0;
        read(std::string(r.degrees ? "&RADEGREE\n" : "") + r.text + "\n");
        EXPECT_EQ(out, std::string(" ** Object ab: \"") + r.fields +
                           "\" reads as a position written with blanks for colons; write it as " + r.colons +
                           "; the list is refused.\n" + at(r.degrees ? 2 : 1))
            << r.text;
        EXPECT_EQ(ring, nullptr) << r.text;
        EXPECT_TRUE(ob->Flag & OF_REFUSED) << r.text;
    }

    // Read as before with a field centre: the format's own records, decimal hours
    // and degrees with positional fields, small positional fields that land nowhere
    // with colons, and a whole degree of Dec. where both readings land.
    struct kept {
        std::string centre;
        const char* text;
        double ra, dec;  // hours, degrees
        double pri;
    } taken[] = {
        {v1, "@x 03:32:11.99 -27:50:34.1 1 0 1.5", 3 + 32 / 60.0 + 11.99 / 3600, -(27 + 50 / 60.0 + 34.1 / 3600), 1},
        {v1, "@x 3.5 -27.5 2 0 1.0 1 5 5", 3.5, -27.5, 2},
        {v1, "@ab 1 2 3 0 1 2 0 0.2", 1, 2, 3},
        {v1, "@ab 10 20 30 45 10 2", 10, 20, 30},
        {v1, "@ab 1 2 1 1", 1, 2, 1},
        {"10:20:30 -45:30:00", "@star1 10:20:30 -45:30:00 3 2 1.5", 10 + 20 / 60.0 + 30 / 3600.0, -45.5, 3},
        {"10:00:00 -45:00:00", "@x 10:00:00.5 -45 3 2 1.5", 10 + 0.5 / 3600, -45, 3},
        {"05:38:20.9 -69:07:23", "&RADEGREE\n@b1m004 84.58711 -69.12307 3 1", 84.58711 / 15, -69.12307, 3},
        {"03:00:00 +32:11.99", "@x 03 32:11.99 -27 50 34.1 -3", 3, 32 + 11.99 / 60, -27},
    };
    for (const kept& k : taken) {
        centre(k.centre);
        ob->Flag = 0;
        read(std::string(k.text) + "\n");
        EXPECT_EQ(out, "") << k.text;
        EXPECT_EQ(ob->Flag & OF_REFUSED, 0) << k.text;
        ASSERT_EQ(members(ring).size(), 1u) << k.text;
        EXPECT_NEAR(ring->dat.ra, k.ra * H2R, 1e-15) << k.text;
        EXPECT_NEAR(ring->dat.dec, k.dec * D2R, 1e-15) << k.text;
        EXPECT_DOUBLE_EQ(ring->dat.basepri, k.pri) << k.text;
    }
}

// Mended: a fraction before a colon was summed into the next field, so that
// "03.5:30" was 04:00:00, with status 0. Only the last field takes one.
TEST_F(ObjList, FractionBeforeAColonIsRefused)
{
    struct row {
        const char* text;
        const char* token;
        const char* what;
        const char* part;
        const char* would;
    } rows[] = {
        {"@ab 03.5:30 -27", "03.5:30", "R.A.", "03.5", "04:00:00.00"},
        {"@ab 03:32.5:11.99 -27:50:34", "03:32.5:11.99", "R.A.", "32.5", "03:32:41.99"},
        {"@ab 3 -27:50.5:34", "-27:50.5:34", "Dec.", "50.5", "-27:51:04.00"},
    };
    for (const row& r : rows)
        expect_refused(r.text, std::string(" ** Object ab: \"") + r.token + "\" does not read as its " + r.what +
                                   " (a fraction on its last field only, not \"" + r.part + "\"; it would be " +
                                   r.would + "); the list is refused.\n");
}

// Mended: a record cut by a NUL byte made no object and said nothing, or made one
// of the fields before the NUL; then it was skipped with status 0. A NUL that
// touches a field may have cut it: the list is refused with the record's place.
TEST_F(ObjList, RecordCutByNulIsRefused)
{
    for (const std::string& text : {std::string("@nodec06\0 03:32:30.00 -27:40:00", 31),
                                   std::string("@nodec06 03:32:30.00 -27:40:00\0 Pri=-3", 38),
                                   std::string("@ab 03:32\0:30 -27", 17), std::string("@ab 03:32 -27\0\0!x", 17)})
        expect_refused(text, " ** Record \"" + text.substr(0, text.find('\0')) +
                                 "\" ends at a NUL byte that touches a field; the list is refused.\n");
}

// Mended: a NUL at the start of a record (read as the status line) dropped it
// untold; one in the blanks between whole fields or before the comment skipped it,
// a must-have target among them; a byte-order mark at the start of a line of two
// marked lists joined made an unidentified record that was quoted whole. Each is
// read without those bytes, a NUL told with the record's place.
TEST_F(ObjList, BytesOutsideTheFieldsLeaveTheRecordWhole)
{
    const std::string told = ": its line holds a NUL byte outside its fields; the object is read without it.\n";
    struct row {
        std::string text;
        const char* name;
        double pri;
        const char* comment;  // null for none
        bool nul;             // a NUL told
    } rows[] = {
        {std::string("\0@must 1 2 -3 ! R=19.14", 23), "must", -3, "! R=19.14", true},
        {std::string("\0\0\0*s1 1 2", 10), "s1", -2.5, nullptr, true},
        {std::string("@must 1 2 -3 \0! R=19.14", 23), "must", -3, "! R=19.14", true},
        {std::string("@must 1 2 -3 \0\0 # R=19.14", 25), "must", -3, "# R=19.14", true},
        {std::string("@must 1 2\t\0 -3 \0", 16), "must", -3, nullptr, true},
        {"\xEF\xBB\xBF@must 1 2 -3 ! R=19.14", "must", -3, "! R=19.14", false},
    };
    for (const row& r : rows) {
        ob->Flag = 0;
        read("@ok 1 2\n" + r.text + "\n@ok2 3 4\n");
        EXPECT_EQ(out, r.nul ? " * Object " + std::string(r.name) + told + at(2) : "") << r.name;
        EXPECT_EQ(ob->Flag & OF_REFUSED, 0) << r.name;
        auto m = members(ring);
        ASSERT_EQ(m.size(), 3u) << r.name;
        EXPECT_STREQ(m[1]->dat.name, r.name);
        EXPECT_DOUBLE_EQ(m[1]->dat.basepri, r.pri) << r.name;
        if (r.comment) EXPECT_STREQ(m[1]->dat.comment, r.comment);
        else EXPECT_EQ(m[1]->dat.comment, nullptr) << r.name;
    }
    // A keyword line led by a NUL still switches the R.A. to degrees.
    read(std::string("\0&RADEGREE\n@ab 150 2\n", 21));
    ASSERT_NE(ring, nullptr);
    EXPECT_NEAR(ring->dat.ra, 10 * H2R, 1e-15);
}

// Mended: a NUL byte in the comment of a record whose fields were whole skipped the
// record, a must-have target or alignment star among them. The object is kept with
// the comment before the NUL, and that is told with its place.
TEST_F(ObjList, NulInTheCommentCutsOnlyTheComment)
{
    struct row {
        std::string text;
        const char* name;
        const char* comment;  // kept, null for none
    } rows[] = {
        {std::string("@must 1 2 -3 ! R=19.14\0 brightest", 33), "must", "! R=19.14"},
        {std::string("*s1 1 2 # V=16.2\0", 17), "s1", "# V=16.2"},
        {std::string("@ab 1 2 -3 !\0x", 15), "ab", nullptr},
    };
    for (const row& r : rows) {
        ob->Flag = 0;
        read("@ok 1 2\n" + r.text + "\n@ok2 3 4\n");
        EXPECT_EQ(out, std::string(" * Object ") + r.name +
                           ": a NUL byte cuts its comment short; the object is kept with the comment before it.\n" +
                           at(2));
        EXPECT_EQ(ob->Flag & OF_REFUSED, 0);
        auto m = members(ring);
        ASSERT_EQ(m.size(), 3u);
        EXPECT_STREQ(m[1]->dat.name, r.name);
        if (r.comment) EXPECT_STREQ(m[1]->dat.comment, r.comment);
        else EXPECT_EQ(m[1]->dat.comment, nullptr);
    }
    EXPECT_DOUBLE_EQ(members(read(std::string("@must 1 2 -3 ! R\0", 17)))[0]->dat.basepri, -3);
}

// Mended: a list with CR line ends (an old Macintosh file) was read as one line, its
// first; each CR alone ends a line now, as LF and CR LF do, and lines count so.
TEST_F(ObjList, EveryLineEndIsOne)
{
    const std::string list = "! stars\n*s1 1 2\n\n*s2 3 4 0x\n*s3 5 6\n";
    for (const char* end : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (char c : list) text += c == '\n' ? end : std::string(1, c);
        read(text);
        auto m = members(ring);
        ASSERT_EQ(m.size(), 2u) << strlen(end);
        EXPECT_STREQ(m[1]->dat.name, "s3");
        EXPECT_EQ(out, " ** Object s2: \"0x\" is read only in part as its priority; the list is refused.\n" + at(4));
    }
}

// Mended: 0xA0 parted words wherever it stood, so that "gal-à" (0xC3 0xA0) lost
// half its last character in the mask files. 0xA0 and 0xC2 part words alone and as
// the UTF-8 no-break space, never inside another character.
TEST_F(ObjList, NamesKeepTheirCharacters)
{
    read("@gal-\xC3\xA0 1 2 3\n@\xC2\xB0" "deg\xC2\xA0" "1\xA0" "2\xC2\xA0\xC2\xA0" "4\n");
    EXPECT_EQ(out, "");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_STREQ(m[0]->dat.name, "gal-\xC3\xA0");
    EXPECT_DOUBLE_EQ(m[0]->dat.basepri, 3);
    EXPECT_STREQ(m[1]->dat.name, "\xC2\xB0" "deg");
    EXPECT_DOUBLE_EQ(m[1]->dat.basepri, 4);
}

// Mended: a bare '!' or '#' closing a record was read as its priority (0). It ends
// the record like a longer comment, and is not kept as one.
TEST_F(ObjList, BareCommentMarkEndsTheRecord)
{
    for (const char* text : {"@ab 1 2 !\n", "@ab 1 2 #\n", "@ab 1 2!\n"}) {
        read(text);
        ASSERT_EQ(members(ring).size(), 1u) << text;
        EXPECT_DOUBLE_EQ(ring->dat.priority, 5) << text;
        EXPECT_EQ(ring->dat.comment, nullptr) << text;
        EXPECT_EQ(out + err, "") << text;
    }
}

// A line longer than the reader takes is refused whole with its place, and marks the
// observation: neither it nor its tail becomes a record.
TEST_F(ObjList, OverlongLineIsRefused)
{
    read("@a 1 2\n@b 1 2 3 " + std::string(LINE_CAP, ' ') + "@c 1 2\n@d 1 2\n");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_STREQ(m[1]->dat.name, "d");
    EXPECT_EQ(out, " ** Line longer than 4096 characters; line ignored.\n" + at(2));
    EXPECT_TRUE(ob->Flag & OF_REFUSED);
}

TEST_F(ObjList, NamesCoordinatesAndComments)
{
    read("@star1 10:20:30 -45:30:00 3 ! a note\n@b2 0:30 -5.25 #x\n");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_STREQ(m[0]->dat.name, "star1");
    EXPECT_NEAR(m[0]->dat.ra, (10 + 20 / 60.0 + 30 / 3600.0) * H2R, 1e-15);
    EXPECT_NEAR(m[0]->dat.dec, -45.5 * D2R, 1e-15);
    EXPECT_STREQ(m[0]->dat.comment, "! a note");
    EXPECT_NEAR(m[1]->dat.ra, 0.5 * H2R, 1e-15);
    EXPECT_NEAR(m[1]->dat.dec, -5.25 * D2R, 1e-15);
    EXPECT_STREQ(m[1]->dat.comment, "#x");
    // 1.5 arcseconds at 71089.123 mm is 0.51697 mm on the mask.
    read("@star1 10:20:30 -45:30:00 3 2 1.5\n");
    EXPECT_NEAR(ring->slit.width, 0.51697, 5e-6);
}

TEST_F(ObjList, RightAscensionInDegrees)
{
    read("&RADEGREE\n@a1 150 -30\n& rahour\n@b1 10 -30\n&radeg\n@c1 150:30 -30\n");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 3u);
    EXPECT_NEAR(m[0]->dat.ra, 10 * H2R, 1e-15);
    EXPECT_NEAR(m[1]->dat.ra, 10 * H2R, 1e-15);
    EXPECT_NEAR(m[2]->dat.ra, (150.5 / 15) * H2R, 1e-15);
    EXPECT_EQ(out, "");
    // Every file starts in hours.
    read("@a1 10 -30\n");
    EXPECT_NEAR(ring->dat.ra, 10 * H2R, 1e-15);
}

TEST_F(ObjList, CommentsBeforeAndAfterObjects)
{
    read("!= list of the field\n"
         "!- before any object\n"
         "!. first\n"
         "@t1 1 2\n"
         "!- after t1\n"
         "!. second\n"
         "@x 10:00\n"
         "!- after the broken record\n"
         "!.\n"
         "!x ignored\n"
         "# ignored too\n"
         "@t2 3 4\n"
         "!- tail\n"
         "!. left over\n");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(names(m[0]->dat.precom), std::vector<std::string>{" first"});
    EXPECT_EQ(names(m[0]->dat.postcom),
              (std::vector<std::string>{" after t1", " after the broken record"}));
    EXPECT_EQ(names(m[1]->dat.precom), std::vector<std::string>{" second"});
    EXPECT_EQ(m[1]->cflag, 0x8);
    EXPECT_EQ(names(m[1]->dat.postcom), std::vector<std::string>{" tail"});
    EXPECT_EQ(err, " !!- left over\n !!= list of the field\n !!= before any object\n");
    EXPECT_EQ(out, " ** Object x has no Dec.; record skipped.\n" + at(7));
}

TEST_F(ObjList, RefusedLinesNameFileAndLine)
{
    // A pre-comment goes to the object the line makes, else it is left over.
    struct row {
        const char* text;
        int dlevel;
        bool made;
        std::string out;  // without the line of where it stands
        std::string err = "";
    } rows[] = {
        {"Xfoo", 0, false, "-Unidentified object error record: <Xfoo>\n"},
        {"Xfoo ! the comment is cut", 0, false, "-Unidentified object error record: <Xfoo>\n"},
        {"&FOO bar", 0, false, "-**- Unknown keyword FOO found in object data.\n"},
        {"&RAD", 0, false, "-**- Unknown keyword RAD found in object data.\n"},
        {"@a1 1 2 3 0 1 2 3 4 5 extra", 1, true,
         " ** Object a1 has extra positional parameter extra.\n"},
        {"@a1 1 2 Foo=3", 1, true, " ** Object a1 has unrecognized keyword parameter Foo=3.\n"},
        {"@a1 1 2 Pri=1 4", 1, true, " ** Object a1 has unrecognized keyword parameter 4.\n"},
        {"@a1 1 2 3 0 1 2 3 4 5 extra", 0, true, ""},
        {"@a1 1 2 Foo=3", 0, true, ""},
        {"@abc", 1, false, ""},
        {"@abc 10:00", 1, false, " ** Object abc has no Dec.; record skipped.\n"},
        {"@nodec06 03:32:30.00", 0, false, " ** Object nodec06 has no Dec.; record skipped.\n"},
        {"*abcde", 0, false, " ** Object abcde has no R.A. or Dec.; record skipped.\n"},
        {"*", 1, false, ""},
        {"@#ab 1 2", 0, false, " ** Object name \"#ab\" holds '!' or '#'; record skipped.\n"},
        // Mended: a comment mark against the name cut it, or cut the record too short
        // for one, and the record was dropped untold.
        {"@NGC#1001 03:32:11.99 -27:50:34.1 1", 0, false,
         " ** Object name \"NGC#1001\" holds '!' or '#'; record skipped.\n"},
        {"*ab!1 1 2", 0, false, " ** Object name \"ab!1\" holds '!' or '#'; record skipped.\n"},
        {"@galaxy# 1 2", 0, false, " ** Object name \"galaxy#\" holds '!' or '#'; record skipped.\n"},
        {"@NGC #1001 03:32:11.99 -27:50:34.1 1", 0, false,
         " ** Record \"@NGC #1001 03:32:11.99 -27:50:34.1 1\" is cut by its comment mark to \"@NGC\", too short for a"
         " record; record skipped.\n"},
        {"@N#", 0, false, " ** Record \"@N#\" is cut by its comment mark to \"@N\", too short for a record; record"
                          " skipped.\n"},
        {"@galaxy#1", 0, false, " ** Object galaxy has no R.A. or Dec.; record skipped.\n"},
        {"@a1 1 2 3 0 nan", 0, false,
         " ** Object a1: \"nan\" is not a finite number; the list is refused.\n"},
        {"@a1 1 2 Width=inf", 0, false,
         " ** Object a1: \"inf\" is not a finite number; the list is refused.\n"},
        {"@a1 1e999 2", 0, false,
         " ** Object a1: \"1e999\" is not a finite number; the list is refused.\n"},
        {"$ Field one", 1, false, "", "Object file title:  Field one\n"},
        {"$ Field one", 0, false, ""},
    };
    for (const row& r : rows) {
        ob->dlevel = r.dlevel;
        read(std::string("!. kept\n") + r.text + "\n");
        EXPECT_EQ(out, r.out.empty() ? "" : r.out + at(2)) << r.text;
        EXPECT_EQ(err, r.err + (r.made ? "" : " !!- kept\n")) << r.text;
        EXPECT_EQ(ring != nullptr, r.made) << r.text;
    }
}

// A line is read whole: the tail of a long comment is not a record of its own.
TEST_F(ObjList, LongLinesStayWhole)
{
    std::string note = "! " + std::string(260, 'x') + " @bogus 1 2";
    read("@t1 1 2 " + note + "\n" + "!. " + std::string(300, 'y') + " *bogus 1 2\n@t2 3 4\n");
    auto m = members(ring);
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0]->dat.comment, note);
    EXPECT_EQ(names(m[1]->dat.precom).at(0).size(), 312u);
    EXPECT_EQ(out + err, "");
}

// The status line of a written file begins with NUL and reads as an empty line.
TEST_F(ObjList, StatusLineReadsAsEmpty)
{
    read(std::string("@t1 1 2\n") + '\0' + "! 1.53 ABC\n");
    EXPECT_EQ(members(ring).size(), 1u);
    EXPECT_EQ(out + err, "");
}

TEST_F(ObjList, GetObjectLeavesSlitInArcseconds)
{
    namlist* pre = pushtxt("note", nullptr);
    objq* q = get_object("ab 1 2 Width=2", OBJ_OBJECT, pre, ob);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->slit.width, 2);
    EXPECT_EQ(q->dat.precom, pre);
    EXPECT_EQ(q->cflag, 0x8);
    kill_objq(q);
    // Without coordinates the pre-comments stay with the caller.
    pre = pushtxt("note", nullptr);
    EXPECT_EQ(get_object("ab 1", OBJ_OBJECT, pre, ob), nullptr);
    EXPECT_EQ(names(pre), std::vector<std::string>{"note"});
    kill_name(pre);
    EXPECT_EQ(get_object("ab 1 2", OBJ_OBJECT, nullptr, nullptr), nullptr);
}

// The golden ring: four objects with comments of each kind, a gap, and the
// observation's comments; star1 and ref1 are on the mask.
class ObjFile : public ObjList {
protected:
    void SetUp() override
    {
        ObjList::SetUp();
        ob->comments = pushtxt("  Built for tests", nullptr);
        ob->angle = 20 * D2R;  // a sky position angle is written back as it was read
        ob->nrbias = 5 * D2R;
        read("!. first target\n"
             "@star1 10:20:30 -45:30:00 3 2 1.5 ! c\n"
             "!- after star1\n"
             "*ref1 10:21:00 -45:31:00\n"
             "Asky 10:20:00 -45:29:00 Shape=2 Width=8 Alen=20 Blen=15\n"
             "@t2 10:20:10 -45:28:00 PA=30\n"
             "@t3 10:20:20 -45:27:00 2 0 1.2 2 4 5 10\n"
             "@t4 10:20:40 -45:26:00 Shape=circle Width=2 Use=-1\n"
             "@t5 10:20:50 -45:25:00 PA=0\n");
        auto m = members(ring);
        m[0]->flag |= OBF_ACTIVE;
        m[1]->flag |= OBF_ACTIVE;
        objq* gap = mkobj("G1", OBJ_GAP, OBF_ACTIVE, false);
        ring = push_obj(gap, ring);
        ob->ob = ring;
        ring = nullptr;
    }
};

const char* const GOLDEN_OBW =
    "!=  Built for tests\n"
    "!. first target\n"
    "@star1      10:20:30.000 -45:30:00.00  Pri=3  Use=3  Width=1.5 ! c\n"
    "!- after star1\n"
    "*ref1       10:21:00.000 -45:31:00.00  Use=1\n"
    "Asky        10:20:00.000 -45:29:00.00  Width=8  Alen=20  Blen=15\n"
    "@t2         10:20:10.000 -45:28:00.00  PA=30\n"
    "@t3         10:20:20.000 -45:27:00.00  Pri=2  Width=1.2  Alen=4  Blen=5  Tilt=10\n"
    "@t4         10:20:40.000 -45:26:00.00  Use=-1  Width=2  Shape=0\n"
    "@t5         10:20:50.000 -45:25:00.00  PA=0\n";

TEST_F(ObjFile, WrittenLines)
{
    indir in(dir.path());
    CaptureStdout();
    write_obf(ob, 0);
    write_obf(ob, 1);
    EXPECT_EQ(GetCapturedStdout(),
              " Writing object file with use counts to mask01.obw.\n"
              " Writing object file with use counts to mask01.obx.\n");
    EXPECT_EQ(content("mask01.obw"), GOLDEN_OBW);
    EXPECT_EQ(content("mask01.obx"),
              "!=  Built for tests\n"
              "!. first target\n"
              "@star1      10:20:30.000 -45:30:00.00  Pri=3  Use=3  Width=1.5 ! c\n"
              "!- after star1\n"
              "*ref1       10:21:00.000 -45:31:00.00  Use=1\n");
    EXPECT_EQ(temporaries(dir.path()), 0);
}

TEST_F(ObjFile, WrittenFileVerifies)
{
    indir in(dir.path());
    ob->dlevel = -1;
    write_obf(ob, 0);
    std::string s = slurp("mask01.obw");
    size_t nul = s.find('\0');
    ASSERT_NE(nul, std::string::npos);
    EXPECT_EQ(s[nul + 1], '!');
    EXPECT_EQ(s.find('\n', nul), s.size() - 1);
    FILE* f = fopen("mask01.obw", "r");
    int flags = verifile(f, nullptr, 0, nullptr);
    fclose(f);
    EXPECT_EQ(flags & (SL_LINE | SL_CSLEN | SL_CSOK), SL_LINE | SL_CSLEN | SL_CSOK);
}

TEST_F(ObjFile, ReadBackGivesTheSameObjectsOneUseLater)
{
    indir in(dir.path());
    ob->dlevel = -1;
    write_obf(ob, 0);
    std::vector<objq*> was = members(ob->ob);
    was.pop_back();  // the gap
    FILE* f = fopen("mask01.obw", "r");
    CaptureStderr();
    ring = read_objectlist(f, ob);
    EXPECT_EQ(GetCapturedStderr(), " !!=  Built for tests\n");
    fclose(f);
    std::vector<objq*> now = members(ring);
    ASSERT_EQ(now.size(), was.size());
    for (size_t i = 0; i < now.size(); ++i) {
        const objq *a = was[i], *b = now[i];
        SCOPED_TRACE(a->dat.name);
        EXPECT_STREQ(b->dat.name, a->dat.name);
        EXPECT_EQ(b->type, a->type);
        EXPECT_NEAR(b->dat.ra, a->dat.ra, 1e-12);
        EXPECT_NEAR(b->dat.dec, a->dat.dec, 1e-12);
        int more = (a->flag & OBF_ACTIVE) ? 1 : 0;
        EXPECT_EQ(b->use, a->use + more);
        EXPECT_DOUBLE_EQ(b->dat.basepri, a->dat.basepri);
        EXPECT_DOUBLE_EQ(b->dat.priority, a->dat.priority + (a->type == OBJ_OBJECT) * more * 0.5);
        EXPECT_EQ(b->islit.shape, a->islit.shape);
        EXPECT_NEAR(b->islit.width, a->islit.width, 1e-12);
        EXPECT_NEAR(b->islit.alen, a->islit.alen, 1e-12);
        EXPECT_NEAR(b->islit.blen, a->islit.blen, 1e-12);
        EXPECT_NEAR(b->islit.angle, a->islit.angle, 1e-12);
        EXPECT_EQ(b->flag, a->flag & ~OBF_ACTIVE);
        EXPECT_EQ(b->cflag, a->cflag);
        EXPECT_STREQ(b->dat.comment, a->dat.comment);
        EXPECT_EQ(names(b->dat.precom), names(a->dat.precom));
        EXPECT_EQ(names(b->dat.postcom), names(a->dat.postcom));
    }
}

// A comment longer than any line buffer still reads back as one record.
TEST_F(ObjFile, LongCommentReadsBack)
{
    indir in(dir.path());
    ob->dlevel = -1;
    std::string note = "! " + std::string(400, 'z') + " @bogus 1 2";
    free(ob->ob->dat.comment);
    ob->ob->dat.comment = strdup(note.c_str());
    write_obf(ob, 1);
    FILE* f = fopen("mask01.obx", "r");
    CaptureStderr();
    ring = read_objectlist(f, ob);
    GetCapturedStderr();
    fclose(f);
    ASSERT_EQ(members(ring).size(), 2u);
    EXPECT_EQ(ring->dat.comment, note);
}

TEST_F(ObjFile, ReplacesTheOldFile)
{
    indir in(dir.path());
    ob->dlevel = -1;
    dir.write("mask01.obw", "old content\n");
    EXPECT_EQ(write_obf(ob, 0), 0);
    EXPECT_EQ(content("mask01.obw"), GOLDEN_OBW);
}

TEST_F(ObjFile, UnwritableFileIsReported)
{
    indir in(dir.path());
    dir.mkdir("mask01.obw/sub");
    CaptureStdout();
    EXPECT_EQ(write_obf(ob, 0), -1);
    EXPECT_EQ(GetCapturedStdout(),
              " Writing object file with use counts to mask01.obw.\n"
              " ** Object file mask01.obw not written.\n");
    EXPECT_EQ(temporaries(dir.path()), 0);
}

TEST_F(ObjFile, NotWrittenInSlicerApertureMode)
{
    ::ring gs{loadlines({"Subfield QUILL 1", "Instrument VORAN_gdl a b"})};
    ob->Instr_mt = gs.get("VORAN_gdl");
    ob->Frontend = gs.get("QUILL");
    indir in(dir.path());
    ob->dlevel = 2;
    // Not wanted, which the generator tells from written when it names what stays.
    EXPECT_EQ(write_obf(ob, 0), 1);
    EXPECT_EQ(write_obf(ob, 1), 1);
    EXPECT_FALSE(std::filesystem::exists("mask01.obw"));
    EXPECT_FALSE(std::filesystem::exists("mask01.obx"));
    ob->dlevel = 3;
    CaptureStdout();
    write_obf(ob, 0);
    write_obf(ob, 1);
    GetCapturedStdout();
    EXPECT_FALSE(std::filesystem::exists("mask01.obw"));
    EXPECT_TRUE(std::filesystem::exists("mask01.obx"));
    ob->Instr_mt = ob->Frontend = nullptr;
}

TEST_F(ObjList, QueueJoinsTheListsInOrder)
{
    dir.write("lists/a.cat", "@a1 1 2\n*a2 1 3\n");
    dir.write("lists/b.cat", "@b1 2 2\n");
    ob->objfiles = pushtxt("a.cat", ob->objfiles);
    ob->objfiles = pushtxt("missing.cat", ob->objfiles);
    ob->objfiles = pushtxt("b.cat", ob->objfiles);
    const char* old = getenv("VQPATH");
    std::string saved = old ? old : "";
    setenv("VQPATH", dir.path("lists").c_str(), 1);
    ob->ob = mkobj("stale", OBJ_OBJECT, 0, false);
    CaptureStdout();
    CaptureStderr();
    fill_objects(ob);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(GetCapturedStdout(), " ** Object file missing.cat not found.\n");
    if (old) setenv("VQPATH", saved.c_str(), 1);
    else unsetenv("VQPATH");
    auto m = members(ob->ob);
    ASSERT_EQ(m.size(), 3u);
    const char* want[] = {"a1", "a2", "b1"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(m[i]->dat.name, want[i]);
        EXPECT_EQ(m[i]->order, i + 1);
    }
    EXPECT_EQ(ob->actref, 0);
    fill_objects(nullptr);
    EXPECT_EQ(read_objectqueue(nullptr), nullptr);
}

// A list the observation file names that is not found, or cannot be opened, is
// skipped with the line of the file that names it, and handed back with it; once the
// names are edited, no line names it.
TEST_F(ObjList, ListsNotReadAreNamedWithTheirLine)
{
    dir.write("lists/a.cat", "@a1 1 2\n");
    dir.write("lists/b.cat", "@b1 2 2\n");
    const std::string obs = dir.write("lists/x.obs", "TITLE x\nOBJFILE a.cat\nOBJFILE missing.cat\nOBJFILE b.cat\n");
    dir.write("lists/folder.cat/x", "");
    FILE* f = iopen(obs.c_str(), "r");
    ASSERT_NE(f, nullptr);
    Obs* a = read_obsfile(f, nullptr);
    iclose(f);
    a->objfiles = pushtxt("folder.cat", a->objfiles);
    const char* old = getenv("VQPATH");
    std::string saved = old ? old : "";
    setenv("VQPATH", dir.path("lists").c_str(), 1);
    std::vector<unread_list> unread;
    CaptureStdout();
    CaptureStderr();
    fill_objects(a, &unread);
    const std::string said = GetCapturedStdout();
    const std::string told = GetCapturedStderr();
    EXPECT_EQ(said, " ** Object file missing.cat not found.\n   -- " + obs + " line 3.\n"
                    " ** Object file folder.cat cannot be read.\n");
    EXPECT_NE(told.find("folder.cat\": not a regular file\n"), std::string::npos) << told;
    std::vector<std::string> objects;
    for (const objq* q : members(a->ob)) objects.push_back(q->dat.name);
    EXPECT_EQ(objects, (std::vector<std::string>{"a1", "b1"}));
    ASSERT_EQ(unread.size(), 2u);
    EXPECT_EQ(unread[0].name, "missing.cat");
    EXPECT_EQ(unread[0].at.file, obs);
    EXPECT_EQ(unread[0].at.line, 3);
    EXPECT_EQ(unread[1].name, "folder.cat");
    EXPECT_EQ(unread[1].at.line, 0);

    // The same lists, found without reading them.
    CaptureStdout();
    CaptureStderr();
    const std::vector<unread_list> again = unread_lists(a);
    GetCapturedStderr();
    EXPECT_EQ(GetCapturedStdout(), said);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].at.line, 3);

    forget_objfile_at(a);
    CaptureStdout();
    CaptureStderr();
    EXPECT_EQ(unread_lists(a).at(0).at.line, 0);
    GetCapturedStderr();
    EXPECT_EQ(GetCapturedStdout(),
              " ** Object file missing.cat not found.\n ** Object file folder.cat cannot be read.\n");
    if (old) setenv("VQPATH", saved.c_str(), 1);
    else unsetenv("VQPATH");
    kill_obs(a);
}

// A second list that opens but gives no object is a list not read, told with its
// line and what it held, the cause its records share among it; lists of areas or
// alignment stars alone give objects. The designer's check finds the same lists
// and says only that, leaving the observation's flags as they were. The last build
// took each of these as a list of no object, and the read error untold.
TEST_F(ObjList, ListsThatGiveNoObjectAreNotRead)
{
    const struct {
        const char* what;
        const char* list;  // the second OBJFILE name, written with text unless that is null
        const char* text;
        const char* told;  // how the list is told; empty when it gives objects
    } rows[] = {
        {"a failed copy", "b.cat", "", "gives no object: empty"},
        {"blank lines", "b.cat", "\n  \t\n", "gives no object: empty"},
        {"comments only", "b.cat", "! stars to come\n# name ra dec\n$ title\n&RADEGREE\n",
         "gives no object: only comments"},
        {"a spreadsheet", "b.cat", "@v1g077,03:31:48.58,-27:55:19.0,4\n@v1g078;03:31:49.00;-27:55:20.0\n",
         "gives no object: 2 records, none read: fields separated by commas or semicolons"},
        {"no record marks", "b.cat", "v1g077 03:31:48.58 -27:55:19.0\nv1g078 03:31:49.00 -27:55:20.0\n",
         "gives no object: 2 records, none read: records without a mark @, * or A"},
        {"blanks for colons", "b.cat", "@b1 03 32 11.99 -27 50 34.1\n",
         "gives no object: 1 record, none read: positions with blanks for colons"},
        {"names cut by the comment mark", "b.cat", "@b#1 03:32:11.99 -27:50:34.1\n@b #2 03:32:11.99 -27:50:34.1\n",
         "gives no object: 2 records, none read: records cut by a comment mark '!' or '#'"},
        {"causes apart", "b.cat",
         "@b1,03:32:11.99,-27:50:34.1\nb2 03:32:11.99 -27:50:34.1\n@b3 25:00:00 -27:50:34.1\n",
         "gives no object: 3 records, none read: fields separated by commas or semicolons (1), records without a "
         "mark @, * or A (1)"},
        {"a read that fails", "/proc/self/mem", nullptr, "cannot be read: Input/output error"},
        {"sky areas alone", "b.cat", "! sky\nAb1 1 3 Width=6\n", ""},
        {"alignment stars alone", "b.cat", "*b1 1 3\n", ""},
    };
    dir.write("lists/a.cat", "@a1 1 2\n");
    const char* old = getenv("VQPATH");
    const std::string saved = old ? old : "";
    setenv("VQPATH", dir.path("lists").c_str(), 1);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.text) dir.write(std::string("lists/") + r.list, r.text);
        const std::string obs =
            dir.write("lists/x.obs", std::string("TITLE x\nOBJFILE a.cat\nOBJFILE ") + r.list + "\n");
        FILE* f = iopen(obs.c_str(), "r");
        ASSERT_NE(f, nullptr);
        Obs* a = read_obsfile(f, nullptr);
        iclose(f);
        const int flag = a->Flag;
        const bool none = *r.told;
        const std::string told =
            none ? std::string(" ** Object file ") + r.list + " " + r.told + ".\n   -- " + obs + " line 3.\n" : "";

        CaptureStdout();
        CaptureStderr();
        const std::vector<unread_list> checked = unread_lists(a);
        GetCapturedStderr();
        EXPECT_EQ(GetCapturedStdout(), told);
        EXPECT_EQ(a->Flag, flag);

        std::vector<unread_list> unread;
        CaptureStdout();
        CaptureStderr();
        fill_objects(a, &unread);
        const std::string said = GetCapturedStdout();
        GetCapturedStderr();
        EXPECT_EQ(said.substr(said.size() - std::min(said.size(), told.size())), told) << said;
        std::vector<std::string> objects;
        for (const objq* q : members(a->ob)) objects.push_back(q->dat.name);
        const std::vector<std::string> given =
            none ? std::vector<std::string>{"a1"} : std::vector<std::string>{"a1", "b1"};
        EXPECT_EQ(objects, given);
        for (const auto& got : {checked, unread}) {
            ASSERT_EQ(got.size(), none ? 1u : 0u);
            if (none) {
                EXPECT_EQ(got[0].name, r.list);
                EXPECT_EQ(got[0].at.line, 3);
            }
        }
        kill_obs(a);
    }
    if (old) setenv("VQPATH", saved.c_str(), 1);
    else unsetenv("VQPATH");
}

// Angular distance, arcseconds, of (ra, dec) radians from (ra0 hours, dec0 degrees).
double separation(double ra, double dec, double ra0, double dec0)
{
    double a = ra0 * H2R, d = dec0 * D2R;
    double c = sin(dec) * sin(d) + cos(dec) * cos(d) * cos(ra - a);
    return acos(std::min(1.0, c)) / D2R * 3600;
}

// The bundled lists, read with their observation's field centre, give every record
// within the field and refuse none.
TEST_F(ObjList, BundledListsLieInTheirFields)
{
    struct row {
        const char* file;
        const char *ra, *dec;  // field centre, hours and degrees
        double radius;         // arcseconds
        int targets, stars, areas;
    } rows[] = {
        {"voran01.cat", "03:32:28.00", "-27:48:30.0", 780, 150, 0, 1},
        {"voran01s.cat", "03:32:28.00", "-27:48:30.0", 720, 0, 8, 0},
        {"telk301.cat", "22:58:48.40", "-34:48:00.0", 216, 45, 4, 0},
        {"brisa01.cat", "05:38:42.00", "-69:06:03.0", 150, 36, 3, 1},
        {"quill01.cat", "11:05:29.50", "-29:37:10.0", 20, 9, 2, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        centre(std::string(r.ra) + " " + r.dec);
        FILE* f = fopen((std::string(VQ_DATA_DIR) + "/" + r.file).c_str(), "r");
        ASSERT_NE(f, nullptr);
        CaptureStdout();
        CaptureStderr();
        ring = kill_objq(ring);
        ring = read_objectlist(f, ob);
        err = GetCapturedStderr();
        EXPECT_EQ(GetCapturedStdout(), "");
        fclose(f);
        EXPECT_EQ(err.rfind(" !!= ", 0), 0u);
        int n[5] = {0}, unusual = 0;
        for (objq* q : members(ring)) {
            ++n[q->type];
            double d = separation(q->dat.ra, q->dat.dec, posvalue(r.ra), posvalue(r.dec));
            EXPECT_LE(d, r.radius) << q->dat.name;
            EXPECT_EQ(q->cflag & ~0x8, 0) << q->dat.name;
            unusual += q->cflag != 0;
        }
        EXPECT_EQ(n[OBJ_OBJECT], r.targets);
        EXPECT_EQ(n[OBJ_REFERENCE], r.stars);
        EXPECT_EQ(n[OBJ_AREA], r.areas);
        EXPECT_LT(unusual * 10, r.targets + r.stars + r.areas);
    }
}

TEST(InactObj, TakesTheInactiveOutInOrder)
{
    struct row {
        const char* flags;  // 'a' active, 'i' inactive, in ring order
        const char* kept;
        const char* taken;
    } rows[] = {
        {"iaia", "BD", "AC"}, {"aiai", "AC", "BD"}, {"iiii", "", "ABCD"},
        {"aaaa", "ABCD", ""}, {"i", "", "A"},
    };
    for (const row& r : rows) {
        Obs* o = defobs(nullptr);
        for (int i = 0; r.flags[i]; ++i) {
            char nm[2] = {static_cast<char>('A' + i), 0};
            int flag = r.flags[i] == 'a' ? OBF_ACTIVE : 0;
            o->ob = push_obj(mkobj(nm, OBJ_OBJECT, flag, false), o->ob);
        }
        objq* taken = inact_obj(o);
        auto text = [](objq* h) {
            std::string s;
            for (objq* q : members(h)) s += q->dat.name;
            return s;
        };
        EXPECT_EQ(text(o->ob), r.kept) << r.flags;
        EXPECT_EQ(text(taken), r.taken) << r.flags;
        kill_objq(taken);
        kill_obs(o);
    }
    EXPECT_EQ(inact_obj(nullptr), nullptr);
}

std::string gptext(gpos g, int wl = 0, std::string* second = nullptr)
{
    char *b1 = nullptr, *b2 = nullptr;
    size_t n1 = 0, n2 = 0;
    FILE* f1 = open_memstream(&b1, &n1);
    FILE* f2 = open_memstream(&b2, &n2);
    gpout(g, f1, f2, wl);
    fclose(f1);
    fclose(f2);
    std::string s = b1;
    if (second) *second = b2;
    free(b1);
    free(b2);
    return s;
}

TEST(GuideStarText, Out)
{
    double ra = 10 + 20 / 60.0 + 30 / 3600.0;
    EXPECT_EQ(gptext({ra, -45.5, 2000, 0}), " 0.0 0.0 0.0");
    EXPECT_EQ(gptext({ra, -45.5, 0, 5}), " 10:20:30.0 -45:30:00 2000.0");
    EXPECT_EQ(gptext({ra, 5.25, 1950, 5}), " 10:20:30.0 +05:15:00 1950.0");
    // A slot cleared in the sky window is not a star at 0h 0d.
    EXPECT_EQ(gptext({0, 0, 0, GP_CLEARED}), " 0.0 0.0 0.0");
    std::string second;
    gptext({ra, -45.5, 0, 5}, 0, &second);
    EXPECT_EQ(second, "");
    gptext({ra, -45.5, 0, 5}, 1, &second);
    EXPECT_EQ(second, " 10:20:30.0 -45:30:00 2000.0");
}

TEST(GuideStarText, In)
{
    gpos g{1, 2, 3, 4};
    char t1[] = "10:20:30 -45:30:00 0";
    gpin(&g, t1);
    EXPECT_NEAR(g.ra, 10 + 20 / 60.0 + 30 / 3600.0, 1e-12);
    EXPECT_DOUBLE_EQ(g.dec, -45.5);
    EXPECT_EQ(g.ep, 0);
    EXPECT_EQ(g.cn, 0u);
    char t2[] = " 1.5 -2 2000.0 OFF";
    char* rest = gpin(&g, t2);
    EXPECT_EQ(g.cn, 3u);
    EXPECT_EQ(g.ep, 2000);
    EXPECT_STREQ(rest, "OFF");
    char t3[] = "1.5";
    gpin(&g, t3);
    EXPECT_EQ(g.dec, 0);
    EXPECT_EQ(g.cn, 0u);
    EXPECT_EQ(gpin(nullptr, t3), t3);
    // What gpout writes, gpin reads.
    char t4[64];
    snprintf(t4, sizeof t4, "%s", gptext({10.5, -45.5, 1950, 7}).c_str());
    gpin(&g, t4);
    EXPECT_DOUBLE_EQ(g.ra, 10.5);
    EXPECT_DOUBLE_EQ(g.dec, -45.5);
    EXPECT_EQ(g.ep, 1950);
}

}  // namespace
