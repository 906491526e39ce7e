// The observation file reader: keyword lines into fields, comment classes and
// producer lines, refusals that name file and line, and the bundled optics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/constants.h"
#include "scratchdir.h"
#include "core/astro.h"
#include "core/getdata.h"
#include "engine/obsbounds.h"
#include "engine/textline.h"
#include "obstest.h"
#include "optics/classify.h"
#include "optics/transform.h"
#include "ringtest.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {


class ObsReader : public testing::Test {
protected:
    ring gs{synthetic_ring()};
    scratchdir dir;
    std::string path;
    std::string out;
    Obs* a = nullptr;

    // Reads text as the file test.obs; the console output goes to `out`.
    Obs* read(const std::string& text)
    {
        a = kill_obs(a);
        path = dir.write("test.obs", text);
        FILE* f = fopen(path.c_str(), "r");
        CaptureStdout();
        a = read_obsfile(f, gs.head);
        out = GetCapturedStdout();
        fclose(f);
        return a;
    }
    // As read, with the lines not taken whole listed in *listed.
    void read_listed(const std::string& text, std::vector<refused_line>* listed)
    {
        a = kill_obs(a);
        path = dir.write("test.obs", text);
        FILE* f = fopen(path.c_str(), "r");
        CaptureStdout();
        a = read_obsfile(f, gs.head, listed);
        out = GetCapturedStdout();
        fclose(f);
    }
    std::string at(int line, const std::string& why = "")
    {
        return "   -- " + path + " line " + std::to_string(line) + (why.empty() ? "" : ": " + why) +
               ".\n";
    }
    void TearDown() override { a = kill_obs(a); }
};

TEST_F(ObsReader, KeywordLinesIntoFields)
{
    struct row {
        const char* text;
        std::function<void(const Obs*)> check;
    } rows[] = {
        {"slitsize 1.2 5.0 5.0 0",
         [](const Obs* o) {
             EXPECT_EQ(o->default_slit.shape, RECTANGLE);
             EXPECT_EQ(o->default_slit.width, 1.2);
             EXPECT_EQ(o->default_slit.alen, 5);
             EXPECT_EQ(o->default_slit.blen, 5);
             EXPECT_EQ(o->default_slit.angle, 0);
         }},
        {"SLITSIZE 1 2 3 3 10\nSLITSIZE 1.5 1",
         [](const Obs* o) {
             EXPECT_EQ(o->default_slit.shape, SQUARE);
             EXPECT_EQ(o->default_slit.width, 1.5);
             EXPECT_EQ(o->default_slit.alen, 0.75);
             EXPECT_EQ(o->default_slit.blen, 0.75);
             EXPECT_DOUBLE_EQ(o->default_slit.angle, 10 * D2R);
         }},
        {"SLITSIZE 1 3 6 0",  // an integer second token is the shape
         [](const Obs* o) {
             EXPECT_EQ(o->default_slit.shape, SPACED_CROSS);
             EXPECT_EQ(o->default_slit.alen, 6);
             EXPECT_EQ(o->default_slit.blen, 0);
         }},
        {"REFHOLE 4.0 0",
         [](const Obs* o) {
             EXPECT_EQ(o->reference_slit.shape, CIRCLE);
             EXPECT_EQ(o->reference_slit.alen, 2);
             EXPECT_EQ(o->reference_slit.blen, 2);
         }},
        {"REFLIMIT 2", [](const Obs* o) { EXPECT_EQ(o->reflimit, 4); }},
        {"REFLIMIT 250", [](const Obs* o) { EXPECT_EQ(o->reflimit, 99); }},
        {"REFLIMIT 0", [](const Obs* o) { EXPECT_EQ(o->reflimit, 0); }},
        {"REFLIMIT -3", [](const Obs* o) { EXPECT_EQ(o->reflimit, -3); }},
        {"REFLIMIT 5\nREFLIMIT x", [](const Obs* o) { EXPECT_EQ(o->reflimit, 5); }},
        {"WLIMIT 8000 5000",
         [](const Obs* o) {
             EXPECT_EQ(o->pb.blue, 5000);
             EXPECT_EQ(o->pb.red, 8000);
             EXPECT_EQ(o->pb2.blue, 5000);
             EXPECT_EQ(o->pb2.red, 8000);
             EXPECT_EQ(o->pb2act, 0);
             EXPECT_EQ(o->sw, 6500);
         }},
        {"DLIMIT 6000 5500\nWLIMIT 8000 5000",
         [](const Obs* o) {
             EXPECT_EQ(o->pb.blue, 5000);
             EXPECT_EQ(o->pb2.blue, 5500);
             EXPECT_EQ(o->pb2.red, 6000);
             EXPECT_EQ(o->pb2act, 1);
         }},
        {"WLIMIT 5000", [](const Obs* o) { EXPECT_EQ(o->pb.blue, 4000.0625); }},
        {"TEMPERATURE 45", [](const Obs* o) { EXPECT_EQ(o->temp, 12.0390625); }},
        {"TEMPERATURE -12.5", [](const Obs* o) { EXPECT_EQ(o->temp, -12.5); }},
        {"OVERLAP 3", [](const Obs* o) { EXPECT_EQ(o->minsep, -3); }},
        {"OVERLAP", [](const Obs* o) { EXPECT_EQ(o->minsep, 0); }},
        {"POSITION 30\nPOSITION x", [](const Obs* o) { EXPECT_EQ(o->angle, 0); }},
        {"POSITION -45", [](const Obs* o) { EXPECT_DOUBLE_EQ(o->angle, -45 * D2R); }},
        {"TELESCOPE Qor2NoADC extra",
         [this](const Obs* o) { EXPECT_EQ(o->Tel_scope, gs.get("Corvalen2")); }},
        {"OBSERVER J", [](const Obs* o) { EXPECT_STREQ(o->oname, "J-"); }},
        {"OBSERVER a b  c", [](const Obs* o) { EXPECT_STREQ(o->oname, "a_b__c"); }},
        {"OBSERVER abcdefghijklmnopqrstuvwxyz",
         [](const Obs* o) { EXPECT_STREQ(o->oname, "abcdefghijklmnop"); }},
        {"FILENAME", [](const Obs* o) { EXPECT_STREQ(o->fname, "."); }},
        {"FILENAME mask01longname", [](const Obs* o) { EXPECT_STREQ(o->fname, "mask01lo"); }},
        {"GS1 10:20:30 -45:30:00 2000.0",
         [](const Obs* o) {
             EXPECT_NEAR(o->gp1.ra, 10.341666666666667, 1e-12);
             EXPECT_EQ(o->gp1.dec, -45.5);
             EXPECT_EQ(o->gp1.ep, 2000);
             EXPECT_EQ(o->gp1.cn, 3u);
         }},
        {"GS2 1.5 -2 1950 0",
         [](const Obs* o) {
             EXPECT_EQ(o->gp2.ra, 1.5);
             EXPECT_EQ(o->gp2.ep, 1950);
             EXPECT_EQ(o->gp2.cn, 0u);
         }},
        {"GS2 1.5 -2 1950 123456789",
         [](const Obs* o) { EXPECT_EQ(o->gp2.cn, 123456789u); }},
        {"GS2 1.5", [](const Obs* o) { EXPECT_EQ(o->gp2.dec, 0); EXPECT_EQ(o->gp2.cn, 0u); }},
        {"CENTER 1:30 -30 ! x",
         [](const Obs* o) {
             EXPECT_NEAR(o->ra, 0.39269908169872414, 1e-15);
             EXPECT_DOUBLE_EQ(o->dec, -30 * D2R);
             EXPECT_NEAR(o->mxpos.x.z, -0.5, 1e-15);
         }},
        {"CENTER 12", [](const Obs* o) { EXPECT_EQ(o->ra, M_PI); EXPECT_EQ(o->dec, 0); }},
        {"EQUINOX 1950", [](const Obs* o) { EXPECT_EQ(o->equinox, 1950); }},
        {"HANGLE -2.5", [](const Obs* o) { EXPECT_EQ(o->ha, -2.5); }},
        {"HANGLE -2.5\nHANGLE x", [](const Obs* o) { EXPECT_EQ(o->ha, 0); }},
        {"NSROT 2", [](const Obs* o) { EXPECT_DOUBLE_EQ(o->nrbias, 2 * D2R); }},
        {"EXPRI -0.5", [](const Obs* o) { EXPECT_EQ(o->apri, 0.5); }},
        {"MUSTHAVE -3\nPDECIDE 2",
         [](const Obs* o) {
             EXPECT_EQ(o->Pmusthave, -3);
             EXPECT_EQ(o->Pdecide, 2);
         }},
        {"UNCUTLEFT 1.5\nUNCUTRIGHT 2.5",
         [](const Obs* o) {
             EXPECT_EQ(o->dca, 1.5);
             EXPECT_EQ(o->dcb, 2.5);
         }},
        {"SLEXTEND 1\nDREF 1",
         [](const Obs* o) {
             EXPECT_EQ(o->slext, 1);
             EXPECT_EQ(o->dref, 1);
         }},
        {"EXORDER 2",
         [](const Obs* o) {
             EXPECT_EQ(o->ex_order, 2);
             EXPECT_EQ(o->Flag, OF_EXORDER);
         }},
        {"REPOBJ 3\nREPREF 4\nIFU 1\nORDER 2",
         [](const Obs* o) {
             EXPECT_EQ(o->reuseob, 3);
             EXPECT_EQ(o->reuserf, 4);
             EXPECT_EQ(o->IFUmode, 1);
             EXPECT_EQ(o->order, 2);
         }},
        {"OFFCENTER 2:00 -10:30",
         [](const Obs* o) {
             EXPECT_DOUBLE_EQ(o->IFUra, 2 * M_PI / 12);
             EXPECT_DOUBLE_EQ(o->IFUdec, -10.5 * D2R);
         }},
        // The epoch is the Julian year of the Julian date day + 2400001.69673,
        // counted from J2000.0 = JD 2451545.0 in years of 365.25 days.
        {"DATE 60000",
         [](const Obs* o) {
             EXPECT_EQ(o->date, 60000);
             EXPECT_NEAR(o->epoch, 2000 + (2460001.69673 - 2451545.0) / 365.25, 1e-9);
         }},
        {"WAVELENGTH 6500", [](const Obs* o) { EXPECT_EQ(o->cw, 6500); EXPECT_EQ(o->sw, 6500); }},
        {"TITLE one\nTITLE Field #3", [](const Obs* o) { EXPECT_STREQ(o->title, "Field"); }},
        {"OBJFILE a.cat\nOBJFILE\nOBJFILE dir/b c.cat",
         [](const Obs* o) {
             EXPECT_EQ(names(o->objfiles), (std::vector<std::string>{"a.cat", "dir/b c.cat"}));
         }},
        {"DATEOBS 2024-05-01", [](const Obs* o) { EXPECT_EQ(o->comments, nullptr); }},
        {"INSTRUMENT VORAN_sc\nDISPERSER GR1\nFRONTEND QUILL",
         [this](const Obs* o) {
             EXPECT_EQ(o->Instr_mt, gs.get("VORAN_sc"));
             EXPECT_EQ(o->Disperser, gs.get("GR1"));
             EXPECT_EQ(o->Frontend, gs.get("QUILL"));
         }},
        {"OBSERVER\xC2\xA0J_Doe\xC2\xA0\r", [](const Obs* o) { EXPECT_STREQ(o->oname, "J_Doe"); }},
    };
    for (auto& r : rows) {
        SCOPED_TRACE(r.text);
        read(std::string(r.text) + "\n");
        r.check(a);
    }
}

TEST_F(ObsReader, EchelletteDisperser)
{
    read("EXORDER 1\nDISPERSER jex\n");
    EXPECT_EQ(out, " * JEX recognized. *\n");
    EXPECT_EQ(a->Disperser, gs.get("JEX"));
    EXPECT_EQ(a->Flag, OF_JEX | OF_JEXALSO);
    EXPECT_EQ(a->order, 0);
}

TEST_F(ObsReader, ObsoleteAndIgnoredKeywords)
{
    dodebug = 0;
    read("INSTNAME VORAN_sc more\nGRATING G300\nFILTER NB\nREFSEL 2\nINSTNAME nope\nREFLIMIT 0\n");
    EXPECT_EQ(a->Instr_mt, gs.get("VORAN_sc"));
    EXPECT_EQ(a->refsel, 2);
    // The word INSTNAME leaves, and the lines dropped, are said with their places.
    EXPECT_EQ(out, " *INSTNAME is obsolete.  Please change to INSTRUMENT\n"
                   "  -- Used \"VORAN_sc\" as Instrument.\n"
                   " ** INSTNAME \"VORAN_sc more\" read only in part; \"more\" left.\n" +
                       at(1) + " **Obsolete Grating keyword for G300 found - dropped.\n" + at(2) +
                       "-- Filter name currently unused.\n" + at(3) +
                       " ** Warning: obsolete keyword \"REFSEL\" found and used.\n"
                       " **Obsolete INSTNAME name \"nope\" not recognized.\n" +
                       at(5));
}

TEST_F(ObsReader, TemperatureMessagesAtDebugLevel)
{
    dodebug = 1;
    read("TEMPERATURE 45\nTEMPERATURE 5\n");
    dodebug = 0;
    EXPECT_EQ(a->temp, 5);
    // The value not taken is said at every level, after the debug level's own line.
    EXPECT_EQ(out, " ** Warning: Temperature keyword found.\n"
                   "   ...And value of          45 is out of range.\n"
                   " ** TEMPERATURE \"45\" is out of range (-40 to 40 degrees); not taken.\n" +
                       at(1) + " ** Warning: Temperature keyword found.\n");
}

// "TEMPERATURE abc" would otherwise pass for 0 degrees, a measured value.
TEST_F(ObsReader, UnreadableTemperatureKeepsThePreviousValue)
{
    read("TEMPERATURE 7\nTEMPERATURE abc\n");
    EXPECT_EQ(a->temp, 7);
    EXPECT_EQ(out, " ** Temperature \"abc\" does not read; kept 7.000.\n" + at(2));
}

TEST_F(ObsReader, DetectorStatus)
{
    struct {
        const char* text;
        int dstat;
    } rows[] = {
        {"INSTRUMENT VORAN_lc\nGAPS 2", 7},
        {"INSTRUMENT VORAN_lc\nGAPS 3", 6},
        {"INSTRUMENT VORAN_lc\nGAPS 0", 0},
        {"INSTRUMENT VORAN_lc\nGAPS -2", 6},
        {"INSTRUMENT VORAN_lc", 0},
        {"INSTRUMENT VORAN_sc\nNSROT 0\nGAPS 2", 6},
        {"INSTRUMENT VORAN_sc\nNSROT 1\nGAPS 1", 7},
        {"INSTRUMENT VORAN_sc\nNSROT 1", 1},
        {"INSTRUMENT TELK3_NOR\nGAPS 2", 0},
        {"GAPS 2", 0},
    };
    for (auto& r : rows) {
        read(std::string(r.text) + "\n");
        EXPECT_EQ(a->Dstat, r.dstat) << r.text;
    }
}

TEST_F(ObsReader, CommentClasses)
{
    read("!. text\n"
         "HEADER hdr\n"
         "#- minus\n"
         "!=\n"
         "#! proc one\n"
         "!# proc two\n"
         "#!\n"
         "!! plain\n"
         "## plain\n"
         "X! foo\n");
    EXPECT_EQ(names(a->comments), (std::vector<std::string>{"  hdr", " text", " minus"}));
    EXPECT_EQ(names(a->pcom), (std::vector<std::string>{" proc one", " proc two"}));
    EXPECT_EQ(out, "** Keyword \"X!\" unrecognized in obs file.\n" + at(10));
}

TEST_F(ObsReader, ProducerLines)
{
    struct row {
        const char* text;
        const char* tag;
        float v;
    } rows[] = {
        {"OBSERVER x", "Unknown", 1.0f},
        {"! Edited 2024-05-01 By Tamberlay version 4.70", "Plenor", 4.70f},
        {"! Edited 2024-05-01 By Tamberlay version 4.70\n# Written By:  Plenor 4.69", "Plenor",
         4.69f},
        {"# Written By:  Plenor 4.69\n! Edited 2024-05-01 By Tamberlay version 4.70", "Plenor",
         4.69f},
        {"!= Target list 2.0\n! Edited 2024-05-01 By Tamberlay version 4.70", "Target list",
         2.0f},
        {"#. MADE 2024-05-01  Mask Generation  2.28.93", "Korvath", 2.28f},
        {"! Written by Drumfell = 1.5", "Vettle", 1.5f},
        {"# Written By:  Plenor 4.70\n# Written By:  nothing here.", "Unknown", 1.0f},
    };
    for (auto& r : rows) {
        read(std::string(r.text) + "\n");
        ASSERT_NE(a->source, nullptr) << r.text;
        EXPECT_STREQ(a->source->tag, r.tag) << r.text;
        EXPECT_EQ(a->source->v, r.v) << r.text;
    }
}

TEST_F(ObsReader, ProducerParser)
{
    struct row {
        const char* line;
        const char* tag;  // null: no producer
        float v;
        int stat;
    } rows[] = {
        {"MADE 2024-05-01  Korvath  2.28.93 ", "Korvath", 2.28f, 0},
        {"  # Written By:  Plenor 4.70", "Plenor", 4.70f, 1},
        {"# Written By:", nullptr, 0, 1},
        {"! Plenor version four", nullptr, 0, 0},
        {"! Plenor v4.7", nullptr, 0, 0},
        {"! Plenor Version .5", "Plenor", 0.5f, 0},
        {"! 4.70", nullptr, 0, 0},
        {"! Version 4.70", "", 4.70f, 0},
        {"! =2.0", nullptr, 0, 0},
        {"! Plenor nan.5", nullptr, 0, 0},
        {"! Plenor 1e99.", nullptr, 0, 0},
    };
    for (auto& r : rows) {
        int stat = -1;
        Vers* v = parse_version(r.line, &stat);
        EXPECT_EQ(stat, r.stat) << r.line;
        if (!r.tag) {
            EXPECT_EQ(v, nullptr) << r.line;
        } else if (v) {
            EXPECT_STREQ(v->tag, r.tag) << r.line;
            EXPECT_EQ(v->v, r.v) << r.line;
            EXPECT_EQ(v->m, 0.0f);
        } else {
            ADD_FAILURE() << r.line;
        }
        kill_vers(v);
    }
    EXPECT_EQ(parse_version(nullptr, nullptr), nullptr);
}

TEST_F(ObsReader, ProducerMessagesAtDebugLevel)
{
    dodebug = 1;
    read("# Written By:  Plenor 4.70\n# Written By:\n! Made by Korvath 2.28\n");
    dodebug = 0;
    EXPECT_EQ(out, " -check_sourceA source: Plenor version: 4.70\n"
                   " *check_sourceA decode error: # Written By:\n"
                   " -check_sourceB source: Korvath version: 2.28\n");
}

TEST_F(ObsReader, RefusalsNameFileAndLine)
{
    read("OBSERVER x\n"
         "FOO 1\n"
         "INSTRUMENT nope\n"
         "TELESCOPE TD\n"
         "FRONTEND VORAN_sc\n"
         "DISPERSER TD\n"
         "INSTRUMENT G300\n"
         "CENTER nan 10\n"
         "WLIMIT 5000 inf\n"
         "GS1 1:nan:0 -20 2000\n"
         "TEMPERATURE 1e999\n");
    EXPECT_EQ(out, "** Keyword \"FOO\" unrecognized in obs file.\n" + at(2) +
                       " **Instrument nope not found.\n" + at(3) +
                       " **Telescope TD not found.\n" + at(4, "\"TD\" (Detector) is not a telescope") +
                       " ** Front-end VORAN_sc not found!\n" +
                       at(5, "\"VORAN_sc\" (Instrument) is not a front end") +
                       " ** Disperser TD not found!\n" + at(6, "\"TD\" (Detector) is not a disperser") +
                       " **Instrument G300 not found.\n" +
                       at(7, "\"G300\" (Grating) is not an instrument") +
                       " ** CENTER value \"nan\" is not a finite number; line ignored.\n" + at(8) +
                       " ** WLIMIT value \"inf\" is not a finite number; line ignored.\n" +
                       at(9) +
                       " ** GS1 value \"1:nan:0\" is not a finite number; line ignored.\n" +
                       at(10) +
                       " ** TEMPERATURE value \"1e999\" is not a finite number; line ignored.\n" +
                       at(11));
    EXPECT_EQ(a->Instr_mt, nullptr);
    EXPECT_EQ(a->Frontend, nullptr);
    EXPECT_EQ(a->Disperser, nullptr);
    EXPECT_EQ(a->Tel_scope, gs.get("Corvalen"));  // the default of normalisation
    EXPECT_EQ(a->ra, 2 * M_PI);
    EXPECT_EQ(a->pb.red, 7900.0625);
    EXPECT_EQ(a->gp1.ep, 0);
    EXPECT_EQ(a->temp, 12.0390625);
}

// Mended: slit sizes beyond any mask, either way, were taken as written. Such a
// line is refused with its value, file and line, leaves the slit as it was and marks
// the observation as refused. A width of 0 or below and negative lengths are taken,
// for the object checks to flag.
TEST_F(ObsReader, SlitSizesOutOfRange)
{
    const std::string range = " is out of range (-3600 to 3600 arcsec); line ignored.\n";
    struct row {
        const char* text;
        const char* bad;
    } rows[] = {
        {"SLITSIZE -3601 2 6 6 0", "SLITSIZE size \"-3601\""},
        {"SLITSIZE 1.0 -6.0e3 6.0 0", "SLITSIZE size \"-6.0e3\""},
        {"SLITSIZE 1.0 6.0 1e300 0", "SLITSIZE size \"1e300\""},
        {"REFHOLE 1e4 1", "REFHOLE size \"1e4\""},
        {"REFHOLE 4 2 3 3601", "REFHOLE size \"3601\""},
        {"SLITSIZE 1.0 6.0 nan 0", nullptr},
    };
    for (const row& r : rows) {
        read(std::string("SLITSIZE 2 6.0 5.0 0\nREFHOLE 4 0 2 2 0\n") + r.text + "\n");
        std::string said = r.bad ? std::string(" ** ") + r.bad + range
                                 : " ** SLITSIZE value \"nan\" is not a finite number; line ignored.\n";
        EXPECT_EQ(out, said + at(3)) << r.text;
        EXPECT_TRUE(a->Flag & OF_REFUSED) << r.text;
        EXPECT_EQ(a->default_slit.shape, RECTANGLE) << r.text;
        EXPECT_EQ(a->default_slit.width, 2) << r.text;
        EXPECT_EQ(a->default_slit.alen, 6) << r.text;
        EXPECT_EQ(a->reference_slit.shape, CIRCLE) << r.text;
        EXPECT_EQ(a->reference_slit.width, 4) << r.text;
    }
    read("SLITSIZE 3600 0.0 0 0\nREFHOLE 0.01 1 0 0 0\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(a->Flag & OF_REFUSED, 0);
    EXPECT_EQ(a->default_slit.width, 3600);
    EXPECT_EQ(a->default_slit.alen, 0);
    read("SLITSIZE 0 -6.0 6.0 0\nREFHOLE -1 1 0 0 0\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(a->Flag & OF_REFUSED, 0);
    EXPECT_EQ(a->default_slit.width, 0);
    EXPECT_EQ(a->default_slit.alen, -6);
    EXPECT_EQ(a->reference_slit.width, -1);
}

// Mended: a field centre off the sky and an order no grating has were taken, and
// the mask came out empty. Each is refused with its value, file and line; the edges
// of each range pass. A 300 lines/mm grating sends 3399 A into orders up to 19.
TEST_F(ObsReader, CentreAndOrderKeepToWhatExists)
{
    const std::string ra = " is out of range (0 to 24 hours); line ignored.\n";
    const std::string dec = " is out of range (-90 to +90 degrees); line ignored.\n";
    const std::string orders = " is out of range for G300 (-19 to 19); line ignored.\n";
    struct row {
        const char* text;
        std::string said;  // empty: taken
        double ra, dec;    // hours and degrees kept (10 and -30 when refused)
        int order;         // after normalisation
    } rows[] = {
        {"CENTER 25:00:00 +91:00:00", " ** CENTER R.A. \"25:00:00\"" + ra, 10, -30, 1},
        {"CENTER 99:99:99 -99:99:99",
         " ** CENTER R.A. \"99:99:99\" does not read (minutes and seconds below 60, not \"99\"); line ignored.\n", 10,
         -30, 1},
        {"CENTER 24:00:00.1 0", " ** CENTER R.A. \"24:00:00.1\"" + ra, 10, -30, 1},
        {"CENTER -0:00:01 0", " ** CENTER R.A. \"-0:00:01\"" + ra, 10, -30, 1},
        {"CENTER 12 +90:00:00.1", " ** CENTER Dec. \"+90:00:00.1\"" + dec, 10, -30, 1},
        {"CENTER 12 -90:00:01", " ** CENTER Dec. \"-90:00:01\"" + dec, 10, -30, 1},
        {"CENTER 24:00:00 +90:00:00", "", 24, 90, 1},
        {"CENTER 0:00:00 -90:00:00", "", 0, -90, 1},
        {"ORDER 2147483647", " ** ORDER \"2147483647\"" + orders, 10, -30, 1},
        {"ORDER -2147483648", " ** ORDER \"-2147483648\"" + orders, 10, -30, 1},
        {"ORDER 99999999999", " ** ORDER \"99999999999\"" + orders, 10, -30, 1},
        {"ORDER 20", " ** ORDER \"20\"" + orders, 10, -30, 1},
        {"ORDER -20", " ** ORDER \"-20\"" + orders, 10, -30, 1},
        {"ORDER 19", "", 10, -30, 19},
        {"ORDER -19", "", 10, -30, -19},
    };
    for (const row& r : rows) {
        read(std::string("DISPERSER G300\nCENTER 10 -30\n") + r.text + "\n");
        EXPECT_EQ(out, r.said.empty() ? "" : r.said + at(3)) << r.text;
        EXPECT_EQ((a->Flag & OF_REFUSED) != 0, !r.said.empty()) << r.text;
        EXPECT_NEAR(a->ra, r.ra * H2R, 1e-12) << r.text;
        EXPECT_NEAR(a->dec, r.dec * D2R, 1e-12) << r.text;
        EXPECT_EQ(a->order, r.order) << r.text;
        // The line of the CENTER in force, which the generator names for an unset one.
        const bool centre = std::string(r.text).rfind("CENTER", 0) == 0 && r.said.empty();
        EXPECT_EQ(a->centre_line, centre ? 3 : 2) << r.text;
    }
    read("DISPERSER G300\n");
    EXPECT_EQ(a->centre_line, 0);
    // The order is judged with the disperser named anywhere in the file; without a
    // grating any order is as good as another.
    read("ORDER 20\nDISPERSER G300\n");
    EXPECT_EQ(out, " ** ORDER \"20\"" + orders + at(1));
    read("ORDER 20\nORDER 2\nDISPERSER G300\n");
    EXPECT_EQ(out, "");
    EXPECT_EQ(a->order, 2);
    read("DISPERSER JEX\nORDER 2147483647\n");
    EXPECT_EQ(out, " * JEX recognized. *\n");
    read("ORDER -2147483648\n");
    EXPECT_EQ(out, "");
}

// Mended: a disperser of another kind than the instrument's GRATING or GRISM member
// was taken, and that member passed light unchanged. The DISPERSER line is
// refused with its place; an echelle stands for a grating.
TEST_F(ObsReader, DisperserOfTheInstrumentsKind)
{
    struct row {
        const char* inst;
        const char* disp;
        const char* kind;  // null: taken
    } rows[] = {
        {"VORAN_sc", "G300", "grism"}, {"VORAN_lc", "GR1", "grating"}, {"BRISA", "JEX", "grism"},
        {"VORAN_sc", "GR1", nullptr},  {"VORAN_lc", "G300", nullptr},  {"VORAN_lc", "JEX", nullptr},
    };
    for (const row& r : rows) {
        read(std::string("DISPERSER ") + r.disp + "\nINSTRUMENT " + r.inst + "\n");
        if (!r.kind) {
            EXPECT_EQ(a->Disperser, gs.get(r.disp)) << r.disp;
            EXPECT_EQ(a->Flag & OF_REFUSED, 0) << r.disp;
            continue;
        }
        EXPECT_EQ(a->Disperser, nullptr) << r.disp;
        EXPECT_TRUE(a->Flag & OF_REFUSED) << r.disp;
        EXPECT_NE(out.find(std::string(" ** DISPERSER \"") + r.disp + "\" is no " + r.kind + ", which " + r.inst +
                           " holds; line ignored.\n" + at(1)),
                  std::string::npos)
            << out;
    }
}

// Each refused line is also listed with its number and why, for a program that
// shows them (the designer): those judged at the end of the file (the order, the
// disperser's kind) by the line they stand on, in the order of the file. Taken
// lines are not listed; an unknown keyword is listed as not refused.
TEST_F(ObsReader, RefusedLinesAreListed)
{
    const std::string text = "INSTRUMENT VORAN_sc\nEQUINOX 3500\nWLIMIT 6000.0 6000.0\nDISPERSER G300\n"
                             "EQUINOX 2000\nBOGUS 1\n";
    std::vector<refused_line> refused;
    read_listed(text, &refused);
    ASSERT_EQ(refused.size(), 4u) << out;
    const struct {
        int line;
        const char* why;
    } rows[] = {{2, "EQUINOX \"3500\" is out of range (0 to 3000 years)"},
                {3, "WLIMIT \"6000.0 6000.0\" has no width"},
                {4, "DISPERSER \"G300\" is no grism, which VORAN_sc holds"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(refused[i].line, rows[i].line);
        EXPECT_EQ(refused[i].why, rows[i].why);
        EXPECT_TRUE(refused[i].refused);
        EXPECT_NE(out.find(std::string(" ** ") + rows[i].why + "; line ignored.\n" + at(rows[i].line)),
                  std::string::npos)
            << out;
    }
    EXPECT_EQ(refused[3].line, 6);
    EXPECT_FALSE(refused[3].refused);
    EXPECT_EQ(a->equinox, 2000);
}

// Every line the reader does not take as written is said with its place and listed
// as not refused, while the reader keeps its usual reading: an unknown keyword, a
// name not found, a value not taken or read only in part (with what it left), a
// guide star dropped, a line ignored. Lines taken whole are neither said nor listed.
TEST_F(ObsReader, LinesNotTakenWholeAreToldAndListed)
{
    const std::string voran = "INSTRUMENT VORAN_sc\nREFLIMIT 6\nCENTER 03:32:28 -27:48:30\n";
    struct row {
        std::string text;
        int line;            // 0: nothing said or listed
        const char* why;     // as listed
        const char* said;    // as said before its place (the why and a '.' when null)
        std::function<void(const Obs*)> check;
    } rows[] = {
        {"POSITON 30", 1, "Keyword \"POSITON\" unrecognized", "** Keyword \"POSITON\" unrecognized in obs file.\n",
         [](const Obs* o) { EXPECT_EQ(o->angle, 0); }},
        {"TELESCOPE Corvalem", 1, "TELESCOPE \"Corvalem\" not found", " **Telescope Corvalem not found.\n",
         [](const Obs* o) { EXPECT_STREQ(o->Tel_scope->name, "Corvalen"); }},
        {"FRONTEND QUIL", 1, "FRONTEND \"QUIL\" not found", " ** Front-end QUIL not found!\n",
         [](const Obs* o) { EXPECT_EQ(o->Frontend, nullptr); }},
        {"INSTRUMENT VORAN_xx", 1, "INSTRUMENT \"VORAN_xx\" not found", " **Instrument VORAN_xx not found.\n",
         [](const Obs* o) { EXPECT_EQ(o->Instr_mt, nullptr); }},
        {"DISPERSER G301", 1, "DISPERSER \"G301\" not found", " ** Disperser G301 not found!\n",
         [](const Obs* o) { EXPECT_EQ(o->Disperser, nullptr); }},
        {"INSTNAME VORAN_xx", 1, "INSTNAME \"VORAN_xx\" not recognized",
         " **Obsolete INSTNAME name \"VORAN_xx\" not recognized.\n", nullptr},
        {"TEMPERATURE 12\nTEMPERATURE 45", 2, "TEMPERATURE \"45\" is out of range (-40 to 40 degrees); not taken",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->temp, 12); }},
        // Words after the values read whole are a note (values read in part are
        // refused: ValuesNotReadAsWrittenAreRefused).
        {"CENTER 03:32:28 -27:48:30 field A", 1,
         "CENTER \"03:32:28 -27:48:30 field A\" read only in part; \"field A\" left", nullptr,
         [](const Obs* o) { EXPECT_DOUBLE_EQ(o->dec, -(27 + 48 / 60.0 + 30 / 3600.0) * D2R); }},
        // A missing value of the centre is 0, which is seldom meant of a Dec.
        {"CENTER 03:32:28", 1, "CENTER \"03:32:28\" has no Dec.; read as 0", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->dec, 0); }},
        // The meaning the hour angle gives a word.
        {"HANGLE late", 1, "HANGLE \"late\" not read; \"late\" left", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->ha, 0); }},
        {"TELESCOPE Corvalen ADC", 1, "TELESCOPE \"Corvalen ADC\" read only in part; \"ADC\" left", nullptr,
         [](const Obs* o) { EXPECT_STREQ(o->Tel_scope->name, "Corvalen"); }},
        {"GS1 03:32:23.139 -27:33:07.50", 1, "GS1 has no epoch; the star is dropped", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->gp1.ep, 0); }},
        {voran + "GS2 10:00:00 +10:00:00 2000.0", 4,
         "GS2 lies outside its guider area; the star is not used and would be dropped from a file written", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->gp2.ep, 0); }},
        {"DATEOBS 2026-12-15", 1, "DATEOBS is not read; the line is dropped", nullptr, nullptr},
        {"GRATING G300", 1, "GRATING dropped", " **Obsolete Grating keyword for G300 found - dropped.\n", nullptr},
        {"FILTER R", 1, "FILTER unused", "-- Filter name currently unused.\n", nullptr},
        // A keyword without a value: what the file gives it, the value before it or
        // the keyword's own 0. The last build refused the first kind and read the
        // second untold (DATE alone gave the epoch 1858.88).
        {"EQUINOX 1950\nEQUINOX", 2, "EQUINOX has no value; the value before it stays", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->equinox, 1950); }},
        {"EXPRI", 1, "EXPRI has no value; the value before it stays", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->apri, 0); }},
        {"WLIMIT 4500 7500\nWLIMIT", 2, "WLIMIT has no value; the value before it stays", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->pb.red, 7500); }},
        {"SLITSIZE ! width left out", 1, "SLITSIZE has no value; the value before it stays", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->default_slit.width, 1); }},
        {"POSITION 30\nPOSITION", 2, "POSITION has no value; read as 0", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->angle, 0); }},
        {"DATE", 1, "DATE has no value; read as 0", nullptr,
         [](const Obs* o) { EXPECT_NEAR(o->epoch, 1858.88, 0.01); }},
        {"NSROT 2\nNSROT", 2, "NSROT has no value; read as 0", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->nrbias, 0); }},
        {"HANGLE 2\nHANGLE", 2, "HANGLE has no value; read as 0", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->ha, 0); }},
        {"OVERLAP", 1, "OVERLAP has no value; read as 0", nullptr, [](const Obs* o) { EXPECT_EQ(o->minsep, 0); }},
        {"CENTER", 1, "CENTER has no value; read as 0", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->ra, 0); EXPECT_EQ(o->dec, 0); }},
        {"OFFCENTER", 1, "OFFCENTER has no value; read as 0", nullptr,
         [](const Obs* o) { EXPECT_EQ(o->IFUra, 0); }},
        // Slit lines with fewer numbers than their form, read by position. The last
        // build read the first as 5" wide slits of no second length, untold.
        {"SLITSIZE 5.000 5.000 0.000", 1,
         "SLITSIZE \"5.000 5.000 0.000\" holds 3 of the 4 numbers SLITSIZE takes; read by position as width 5, "
         "first length 5, second length 0, angle 0 as before",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->default_slit.blen, 0); }},
        {"SLITSIZE 1 2 3 3 10\nSLITSIZE 1.5 1", 2,
         "SLITSIZE \"1.5 1\" holds 2 of the 5 numbers SLITSIZE takes; read by position as width 1.5, shape 1, "
         "lengths 0.75 (half the width), angle 10 as before",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->default_slit.alen, 0.75); }},
        {"REFHOLE 4.0 0", 1,
         "REFHOLE \"4.0 0\" holds 2 of the 5 numbers REFHOLE takes; read by position as width 4, shape 0, "
         "lengths 2 (half the width), angle 0 as before",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->reference_slit.blen, 2); }},
        {"REFHOLE 4.0", 1,
         "REFHOLE \"4.0\" holds 1 of the 5 numbers REFHOLE takes; read by position as width 4, shape 1 as before, "
         "lengths 2 (half the width), angle 0 as before",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->reference_slit.shape, SQUARE); }},
        // A catalogue number that does not read is 0, and the line is not written
        // back. The last build refused the observation.
        {"GS1 03:32:23.139 -27:33:07.50 2000.0 6983-01234", 1,
         "GS1 catalogue number \"6983-01234\" does not read; read as 0, so the mask file holds no position of "
         "the star",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->gp1.cn, 0u); EXPECT_EQ(o->gp1.ep, 2000); }},
        {"GS2 03:32:25.513 -28:04:00.00 2000.0 17x", 1,
         "GS2 catalogue number \"17x\" does not read; read as 0, so the mask file holds no position of the star",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->gp2.cn, 0u); }},
        {"GS2 03:32:25.513 -28:04:00.00 2000.0 99999999999999999999", 1,
         "GS2 catalogue number \"99999999999999999999\" does not read; read as 0, so the mask file holds no "
         "position of the star",
         nullptr, [](const Obs* o) { EXPECT_EQ(o->gp2.cn, 0u); }},
        // Taken whole: the fraction of an integer that is all zeros, sexagesimal and
        // decimal values, a trailing comment, a catalogue number.
        {"ORDER 2.0\nHANGLE -1.5\nCENTER 03:32:28.0 -27:48:30 ! field\nTELESCOPE Corvalen2\n"
         "GS1 03:32:23.139 -27:33:07.50 2000.0 17\nREPOBJ 3\nSLITSIZE 1.0 6.0 6.0 0\nREFHOLE 4 0 2 2 0",
         0, nullptr, nullptr,
         [](const Obs* o) {
             EXPECT_EQ(o->order, 2);
             EXPECT_EQ(o->gp1.cn, 17u);
         }},
    };
    for (const row& r : rows) {
        std::vector<refused_line> listed;
        read_listed(r.text + "\n", &listed);
        EXPECT_EQ(a->Flag & OF_REFUSED, 0) << r.text;
        if (r.check) r.check(a);
        if (!r.line) {
            EXPECT_TRUE(listed.empty()) << r.text << "\n" << out;
            EXPECT_EQ(out.find("   -- "), std::string::npos) << out;
            continue;
        }
        ASSERT_EQ(listed.size(), 1u) << r.text << "\n" << out;
        EXPECT_EQ(listed[0].line, r.line) << r.text;
        EXPECT_EQ(listed[0].why, r.why) << r.text;
        EXPECT_FALSE(listed[0].refused) << r.text;
        // What no writer gives back: a keyword unknown, a name not found.
        const std::string why = r.why;
        EXPECT_EQ(listed[0].lost, why.find("not found") != std::string::npos ||
                                      why.find("unrecognized") != std::string::npos ||
                                      why.find("not recognized") != std::string::npos ||
                                      why.find("catalogue number") != std::string::npos)
            << r.text;
        const std::string said = r.said ? r.said : std::string(" ** ") + r.why + ".\n";
        EXPECT_NE(out.find(said + at(r.line)), std::string::npos) << out;
    }
}

// Mended: a value read only in part, a value that does not read, a line with fewer
// or more numbers than its keyword takes, and a value outside what it can mean were
// read as something else (the previous value, the part read, 0), and the mask made
// from it. Each is refused with its line, the value before it kept; the forms the
// file gives a meaning to are taken.
TEST_F(ObsReader, ValuesNotReadAsWrittenAreRefused)
{
    const std::string before = "CENTER 10 -30\nEQUINOX 2000\nHANGLE 2\nWLIMIT 4500 7500\nDLIMIT 4400 7600\n"
                               "SLITSIZE 1.0 6.0 6.0 0\nOVERLAP -3\nREPOBJ 5\nREPREF 6\nEXPRI 0.5\n";
    auto kept = [](const Obs* o) {
        EXPECT_NEAR(o->ra, 10 * H2R, 1e-12);
        EXPECT_NEAR(o->dec, -30 * D2R, 1e-12);
        EXPECT_EQ(o->equinox, 2000);
        EXPECT_EQ(o->ha, 2);
        EXPECT_EQ(o->pb.blue, 4500);
        EXPECT_EQ(o->pb.red, 7500);
        EXPECT_EQ(o->pb2.blue, 4400);
        EXPECT_EQ(o->default_slit.shape, RECTANGLE);
        EXPECT_EQ(o->default_slit.width, 1);
        EXPECT_EQ(o->default_slit.alen, 6);
        EXPECT_EQ(o->minsep, 3);
        EXPECT_EQ(o->reuseob, 5);
        EXPECT_EQ(o->reuserf, 6);
        EXPECT_EQ(o->apri, 0.5);
    };
    const struct {
        const char* text;
        const char* why;
    } rows[] = {
        {"EQUINOX B1950", "EQUINOX \"B1950\" does not read: \"B1950\" is no number"},
        {"HANGLE 1h30m", "HANGLE \"1h30m\" is read only in part (\"h30m\" left)"},
        {"CENTER 03 32 28.0 -27 48 30", "CENTER \"03 32 28.0 -27 48 30\" holds more numbers than the 2 CENTER takes"},
        {"CENTER 03h32m28s -27:48:30", "CENTER \"03h32m28s -27:48:30\" is read only in part (\"h32m28s\" left)"},
        {"CENTER 03:32:28 field", "CENTER \"03:32:28 field\" does not read: \"field\" is no number"},
        {"WLIMIT 5500", "WLIMIT \"5500\" holds 1 of the 2 numbers WLIMIT takes"},
        {"DLIMIT 6000", "DLIMIT \"6000\" holds 1 of the 2 numbers DLIMIT takes"},
        {"WLIMIT 4000 8000 9000", "WLIMIT \"4000 8000 9000\" holds more numbers than the 2 WLIMIT takes"},
        {"SLITSIZE 1 5 5 0", "SLITSIZE shape \"5\" does not exist (0 to 3)"},
        {"SLITSIZE 1.0 6.0 6.0 0 2", "SLITSIZE \"1.0 6.0 6.0 0 2\" holds more numbers than the 4 SLITSIZE takes"},
        {"REPOBJ 2.5", "REPOBJ \"2.5\" is read only in part (\".5\" left)"},
        {"REPOBJ -1", "REPOBJ \"-1\" is out of range (0 or more)"},
        {"REPREF -1", "REPREF \"-1\" is out of range (0 or more)"},
        // No instrument: the default detector's 8192 pixels bound it below only.
        {"OVERLAP -1e6", "OVERLAP \"-1e6\" is out of range (-8192 or more pixels: from minus the detector's width)"},
        {"OVERLAP -8192.5",
         "OVERLAP \"-8192.5\" is out of range (-8192 or more pixels: from minus the detector's width)"},
        {"OVERLAP none", "OVERLAP \"none\" does not read: \"none\" is no number"},
        // Numbers are decimal, without units: hex, "inf", "nan" and units glued on.
        {"EQUINOX 0x7D0", "EQUINOX \"0x7D0\" is read only in part (\"x7D0\" left)"},
        {"EQUINOX J0x7D0", "EQUINOX \"J0x7D0\" is read only in part (\"x7D0\" left)"},
        {"EQUINOX J2000 1950.0", "EQUINOX \"J2000 1950.0\" holds more numbers than the 1 EQUINOX takes"},
        {"EQUINOX inf", "EQUINOX value \"inf\" is not a finite number"},
        {"EQUINOX J", "EQUINOX \"J\" does not read: \"J\" is no number"},
        {"HANGLE 0x1p1", "HANGLE \"0x1p1\" is read only in part (\"x1p1\" left)"},
        {"HANGLE nan", "HANGLE value \"nan\" is not a finite number"},
        {"CENTER 0x3:32:28 -27:48:30", "CENTER \"0x3:32:28 -27:48:30\" is read only in part (\"x3:32:28\" left)"},
        {"REPOBJ 0x10", "REPOBJ \"0x10\" is read only in part (\"x10\" left)"},
        {"WAVELENGTH 5000A", "WAVELENGTH \"5000A\" is read only in part (\"A\" left)"},
        {"WAVELENGTH 600nm", "WAVELENGTH \"600nm\" is read only in part (\"nm\" left)"},
        {"POSITION 30deg", "POSITION \"30deg\" is read only in part (\"deg\" left)"},
        // Angles the file's decimals no longer hold, as POSITION's.
        {"NSROT 1e308", "NSROT \"1e308\" is out of range (below 1e9 degrees either way at one decimal)"},
        {"NSROT -999999999.95", "NSROT \"-999999999.95\" is out of range (below 1e9 degrees either way at one "
                                "decimal)"},
        {"SLITSIZE 1.0 6.0 6.0 1e308", "SLITSIZE angle \"1e308\" is out of range (below 1e9 degrees either way at "
                                       "three decimals)"},
        {"REFHOLE 5 1 2.5 2.5 -1e9", "REFHOLE angle \"-1e9\" is out of range (below 1e9 degrees either way at "
                                     "three decimals)"},
    };
    for (const auto& r : rows) {
        std::vector<refused_line> listed;
        read_listed(before + r.text + "\n", &listed);
        EXPECT_NE(out.find(std::string(" ** ") + r.why + "; line ignored.\n" + at(11)), std::string::npos)
            << r.text << "\n" << out;
        EXPECT_TRUE(a->Flag & OF_REFUSED) << r.text;
        ASSERT_EQ(listed.size(), 1u) << r.text << "\n" << out;
        EXPECT_EQ(listed[0].line, 11) << r.text;
        EXPECT_EQ(listed[0].why, r.why) << r.text;
        EXPECT_TRUE(listed[0].refused) << r.text;
        SCOPED_TRACE(r.text);
        kept(a);
    }
    // Forms with a meaning of their own: a Julian equinox, the bounds themselves,
    // an integer's zero fraction, a guide star without catalogue number or with 0.
    // (Lines with fewer numbers or none are told: LinesNotTakenWholeAreToldAndListed.)
    const struct {
        const char* text;
        std::function<void(const Obs*)> check;
    } taken[] = {
        {"EQUINOX J2000", [](const Obs* o) { EXPECT_EQ(o->equinox, 2000); }},
        {"EQUINOX J2000.0", [](const Obs* o) { EXPECT_EQ(o->equinox, 2000); }},
        {"EQUINOX j1991.25", [](const Obs* o) { EXPECT_EQ(o->equinox, 1991.25); }},
        {"NSROT -999999999.9", [](const Obs* o) { EXPECT_DOUBLE_EQ(o->nrbias, -999999999.9 * D2R); }},
        {"REFHOLE 5 1 2.5 2.5 999999999.999",
         [](const Obs* o) { EXPECT_DOUBLE_EQ(o->reference_slit.angle, 999999999.999 * D2R); }},
        {"GS1 10:20:30 -45:30:00 2000.0 0", [](const Obs* o) { EXPECT_EQ(o->gp1.cn, 0u); }},
        {"OVERLAP 100", [](const Obs* o) { EXPECT_EQ(o->minsep, -100); }},
        {"OVERLAP -100", [](const Obs* o) { EXPECT_EQ(o->minsep, 100); }},
        {"OVERLAP -8192", [](const Obs* o) { EXPECT_EQ(o->minsep, 8192); }},
        {"REPOBJ 0", [](const Obs* o) { EXPECT_EQ(o->reuseob, 0); }},
        {"REPREF 2.0", [](const Obs* o) { EXPECT_EQ(o->reuserf, 2); }},
        {"SLITSIZE 1 3 5 5 0", [](const Obs* o) { EXPECT_EQ(o->default_slit.shape, SPACED_CROSS); }},
        {"GS1 10:20:30 -45:30:00 2000.0", [](const Obs* o) { EXPECT_EQ(o->gp1.cn, 3u); }},
        {"REFLIMIT 2", [](const Obs* o) { EXPECT_EQ(o->reflimit, 4); }},
    };
    for (const auto& r : taken) {
        std::vector<refused_line> listed;
        read_listed(before + r.text + "\n", &listed);
        EXPECT_EQ(a->Flag & OF_REFUSED, 0) << r.text << "\n" << out;
        EXPECT_TRUE(listed.empty()) << r.text << "\n" << out;
        r.check(a);
    }
}

// Positions are read as the object lists read theirs: minutes of 60 or more,
// seconds above 60, a field that does not read, an R.A. beyond 0 to 24 hours or a
// Dec. beyond the poles refuse the line, the value before it kept; seconds of
// exactly 60, to which catalogues round, are the next minute and told. The last
// build took 03:60:00 for 04:00:00, and 60 seconds untold, in every position line.
TEST_F(ObsReader, PositionsAreReadAsTheObjectListsReadThem)
{
    const std::string before = "CENTER 10 -30\nGS1 1 -2 2000 7\nOFFCENTER 11 -31\n";
    auto kept = [](const Obs* o) {
        EXPECT_NEAR(o->ra, 10 * H2R, 1e-12);
        EXPECT_NEAR(o->dec, -30 * D2R, 1e-12);
        EXPECT_EQ(o->gp1.ra, 1);
        EXPECT_EQ(o->gp1.dec, -2);
        EXPECT_EQ(o->gp1.cn, 7u);
        EXPECT_NEAR(o->IFUra, 11 * H2R, 1e-12);
        EXPECT_NEAR(o->IFUdec, -31 * D2R, 1e-12);
    };
    const std::string sixty = " does not read (minutes and seconds below 60, not ";
    const std::string unread = " does not read (a decimal number or colon-separated fields)";
    const struct row {
        std::string text;
        std::string why;  // as said before the place and listed
        bool refused;
        std::function<void(const Obs*)> check = nullptr;  // of a line told; one refused keeps what was before
    } rows[] = {
        {"CENTER 03:60:00.000 -27:48:30.00", "CENTER R.A. \"03:60:00.000\"" + sixty + "\"60\")", true},
        {"CENTER 03:32:28.000 -27:48:61", "CENTER Dec. \"-27:48:61\"" + sixty + "\"61\")", true},
        {"CENTER 03:32:60.5 -27:48:30", "CENTER R.A. \"03:32:60.5\"" + sixty + "\"60.5\")", true},
        {"CENTER 03:32 -27:75", "CENTER Dec. \"-27:75\"" + sixty + "\"75\")", true},
        {"CENTER 03:32:28 -27:-48:30", "CENTER Dec. \"-27:-48:30\"" + unread, true},
        {"CENTER 03.5:30 -27:48:30", "CENTER R.A. \"03.5:30\" does not read (a fraction on its last field only, not \"03.5\")",
         true},
        {"GS1 03:60:23.139 -27:33:07.50 2000.0", "GS1 R.A. \"03:60:23.139\"" + sixty + "\"60\")", true},
        {"GS1 03:32:23.139 -27:33:60.01 2000.0", "GS1 Dec. \"-27:33:60.01\"" + sixty + "\"60.01\")", true},
        {"GS1 25:00:00 -27:33:07.50 2000.0", "GS1 R.A. \"25:00:00\" is out of range (0 to 24 hours)", true},
        {"GS1 03:32:23.139 -90:00:00.1 2000.0", "GS1 Dec. \"-90:00:00.1\" is out of range (-90 to +90 degrees)",
         true},
        {"OFFCENTER 03:32:28 -27:48:99", "OFFCENTER Dec. \"-27:48:99\"" + sixty + "\"99\")", true},
        {"OFFCENTER -01:00:00 -27:48:30", "OFFCENTER R.A. \"-01:00:00\" is out of range (0 to 24 hours)", true},
        {"CENTER 03:32:28.000 -27:48:60.00", "CENTER Dec. \"-27:48:60.00\" holds 60 seconds; read as the next minute",
         false, [](const Obs* o) { EXPECT_NEAR(o->dec, -(27 + 49 / 60.0) * D2R, 1e-12); }},
        {"CENTER 03:32:60 -27:48:30", "CENTER R.A. \"03:32:60\" holds 60 seconds; read as the next minute", false,
         [](const Obs* o) { EXPECT_NEAR(o->ra, (3 + 33 / 60.0) * H2R, 1e-12); }},
        {"GS1 03:32:23.139 -27:33:60 2000.0 11",
         "GS1 Dec. \"-27:33:60\" holds 60 seconds; read as the next minute", false,
         [](const Obs* o) {
             EXPECT_NEAR(o->gp1.dec, -(27 + 34 / 60.0), 1e-12);
             EXPECT_EQ(o->gp1.cn, 11u);
         }},
        {"OFFCENTER 12:59:60 +45:59:60", "OFFCENTER R.A. \"12:59:60\" holds 60 seconds; read as the next minute",
         false,
         [](const Obs* o) {
             EXPECT_NEAR(o->IFUra, 13 * H2R, 1e-12);
             EXPECT_NEAR(o->IFUdec, 46 * D2R, 1e-12);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.text);
        std::vector<refused_line> listed;
        read_listed(before + r.text + "\n", &listed);
        EXPECT_NE(out.find(" ** " + r.why + (r.refused ? "; line ignored.\n" : ".\n") + at(4)), std::string::npos)
            << out;
        EXPECT_EQ((a->Flag & OF_REFUSED) != 0, r.refused);
        const auto l = std::find_if(listed.begin(), listed.end(), [](const refused_line& x) { return x.line == 4; });
        ASSERT_NE(l, listed.end()) << out;
        EXPECT_EQ(l->why, r.why);
        EXPECT_EQ(l->refused, r.refused);
        if (r.refused) kept(a);
        else r.check(a);
    }
    // Both positions of a line, each told.
    std::vector<refused_line> listed;
    read_listed("CENTER 03:32:60 -27:48:60\n", &listed);
    ASSERT_EQ(listed.size(), 2u) << out;
    EXPECT_EQ(listed[1].why, "CENTER Dec. \"-27:48:60\" holds 60 seconds; read as the next minute");
}

// FILENAME is the observation's name by its first 8 characters, as the file-name
// test compares them (the output files take its file-name characters); a longer
// name is told as cut, since another alike in 8 characters names the same mask.
// Mended: a name with a path in it named files of other folders; it is refused.
TEST_F(ObsReader, FileNameIsItsFirstEightCharacters)
{
    struct row {
        const char* text;
        const char* fname;  // null: refused
    } rows[] = {
        {"FILENAME v01(a)", "v01(a)"},   {"FILENAME a b*c?", "a b*c?"},
        {"FILENAME ..", ".."},           {"FILENAME m+sk-01_a", "m+sk-01_"},
        {"FILENAME x.obs", "x.obs"},     {"FILENAME ../x", nullptr},
        {"FILENAME /etc/passwd", nullptr}, {"FILENAME dir/", nullptr},
        {"FILENAME leo_mask", "leo_mask"}, {"FILENAME leo_mask1", "leo_mask"},
        {"FILENAME leo_mask2\nFILENAME leo_mask", "leo_mask"},
    };
    for (const row& r : rows) {
        read(std::string(r.text) + "\n");
        const std::string arg = std::string(r.text).substr(9, std::string(r.text).find('\n') - 9);
        const bool cut = r.fname && arg.size() > 8;
        std::string said;
        if (!r.fname) said = " ** FILENAME \"" + arg + "\" holds a path; line ignored.\n" + at(1);
        if (cut) said = " ** FILENAME \"" + arg + "\" is cut to its first 8 characters, \"" + r.fname + "\".\n" + at(1);
        EXPECT_STREQ(a->fname, r.fname ? r.fname : "Unnamed") << r.text;
        EXPECT_EQ(out, said) << r.text;
        EXPECT_EQ((a->Flag & OF_REFUSED) != 0, r.fname == nullptr) << r.text;
        EXPECT_EQ((a->Flag & OF_NAMECUT) != 0, cut && !strchr(r.text, '\n')) << r.text;
    }
}

// A line longer than the reader takes is refused with its place and marks the
// observation; its tail is no keyword line of its own.
TEST_F(ObsReader, OverlongLineIsRefused)
{
    read("TITLE " + std::string(LINE_CAP, 't') + "OBJFILE evil.cat\nOBJFILE good.cat\n");
    EXPECT_EQ(out, " ** Line longer than 4096 characters; line ignored.\n" + at(1));
    EXPECT_TRUE(a->Flag & OF_REFUSED);
    EXPECT_EQ(names(a->objfiles), (std::vector<std::string>{"good.cat"}));
    EXPECT_EQ(a->title, nullptr);
}

TEST_F(ObsReader, LongLinesAreReadWhole)
{
    std::string pad(253, 'x');
    std::string title(400, 't');
    read("!- " + pad + "OBJFILE evil.cat\nTITLE " + title + "\n");
    EXPECT_EQ(a->objfiles, nullptr);
    EXPECT_EQ(names(a->comments), (std::vector<std::string>{" " + pad + "OBJFILE evil.cat"}));
    EXPECT_EQ(std::string(a->title), title);
    EXPECT_EQ(out, "");
}

// The status line begins with a NUL byte before its marker; whatever follows it is
// not read, and nothing is said.
TEST_F(ObsReader, StatusLineReadsAsEmpty)
{
    read(std::string("OBSERVER x\r\n") + '\0' + "# Written By:  Plenor 4.70\n" + '\0' +
         "! 2.15 AbCdEfGhIjKlMnOpQrStUvWxYz0\n");
    EXPECT_STREQ(a->source->tag, "Unknown");
    EXPECT_EQ(a->ra, 2 * M_PI);
    EXPECT_STREQ(a->oname, "x-");
    EXPECT_EQ(a->Flag & OF_REFUSED, 0);
    EXPECT_EQ(out, "");
}

// Mended: a NUL byte cut a line where no one sees it. At the start of a keyword line
// it dropped the line untold, inside a value it cut the value, and after a keyword
// it read as "has no value", the value before it kept (1" slits for 0.8"). A keyword
// line holding one is refused with its place; a comment is read up to it and told,
// as a line no writer gives back.
TEST_F(ObsReader, NulBytesAreRefusedOrTold)
{
    using namespace std::string_literals;
    const struct {
        std::string text;
        int line;
        const char* why;
        bool refused;
        std::function<void(const Obs*)> check;
    } rows[] = {
        {"WLIMIT 4500 7500\n\0WLIMIT 5000 8000"s, 2, "Line holds a NUL byte at character 1", true,
         [](const Obs* o) { EXPECT_EQ(o->pb.red, 7500); }},
        {"TITLE field\0 one"s, 1, "Line holds a NUL byte at character 12", true,
         [](const Obs* o) { EXPECT_EQ(o->title, nullptr); }},
        {"SLITSIZE\0 0.800 5.000 5.000 0.000"s, 1, "Line holds a NUL byte at character 9", true,
         [](const Obs* o) { EXPECT_EQ(o->default_slit.width, 1); }},
        {"CENTER 03:32:28 -27:48:30\0"s, 1, "Line holds a NUL byte at character 26", true, nullptr},
        {"OBSERVER me\n!. a note\0 cut"s, 2, "Line holds a NUL byte at character 10; the comment is read up to it",
         false, nullptr},
    };
    for (const auto& r : rows) {
        std::vector<refused_line> listed;
        read_listed(r.text + "\n", &listed);
        ASSERT_EQ(listed.size(), 1u) << out;
        EXPECT_EQ(listed[0].line, r.line) << out;
        EXPECT_EQ(listed[0].why, r.why);
        EXPECT_EQ(listed[0].refused, r.refused);
        EXPECT_EQ(listed[0].lost, !r.refused);
        EXPECT_EQ((a->Flag & OF_REFUSED) != 0, r.refused);
        const std::string said = std::string(" ** ") + r.why + (r.refused ? "; line ignored.\n" : ".\n");
        EXPECT_NE(out.find(said + at(r.line)), std::string::npos) << out;
        if (r.check) r.check(a);
    }
}

// An observation file saved with a byte-order mark is read as the file without it:
// its first line names the producer.
TEST_F(ObsReader, ByteOrderMarkIsNoPartOfTheFirstLine)
{
    read("\xEF\xBB\xBF# Written By:  Plenor 4.70\nOBSERVER me\n");
    ASSERT_NE(a->source, nullptr);
    EXPECT_STREQ(a->source->tag, "Plenor");
    EXPECT_EQ(out, "");
}

TEST_F(ObsReader, DebugFileIsAppendedTo)
{
    std::string log = dir.write("debug.log", "kept\n");
    indir here(dir.path());
    dodebug = 1;
    read("DEBUGFILE other.log\nDEBUGFILE debug.log\n");
    dodebug = 0;
    EXPECT_EQ(out, " ** Debug file opened at other.log.\n ** Debug file opened at debug.log.\n");
    EXPECT_TRUE(std::filesystem::exists(dir.path("other.log")));
    ASSERT_NE(dbfile, nullptr);
    fputs("new\n", dbfile);
    fclose(dbfile);
    dbfile = nullptr;
    EXPECT_EQ(slurp(log), "kept\nnew\n");
}

// A debug file named in an observation file opens only as a plain name in the
// current folder: a file from elsewhere cannot have any other path created or
// appended to.
TEST_F(ObsReader, DebugFileOutsideTheFolderIsRefused)
{
    std::string victim = dir.write("sub/victim", "kept\n");
    indir here(dir.mkdir("work"));
    for (const std::string& name : {victim, std::string("../sub/victim"), std::string("../x.log"),
                                   std::string("sub/x.log"), std::string(".."), std::string(".")}) {
        read("OBSERVER x\nDEBUGFILE " + name + "\n");
        EXPECT_EQ(out, " ** DEBUGFILE \"" + name +
                           "\" refused: only a file name in the current folder is opened.\n" + at(2))
            << name;
        EXPECT_EQ(dbfile, nullptr) << name;
    }
    EXPECT_EQ(slurp(victim), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.log")));
}

TEST_F(ObsReader, EmptyFileAndNullStream)
{
    read("");
    EXPECT_STREQ(a->oname, "Annonymous");
    EXPECT_EQ(a->order, 1);
    Obs* b = read_obsfile(nullptr, nullptr);
    ASSERT_NE(b, nullptr);
    kill_obs(b);
}

class ObsBundled : public testing::Test {
protected:
    static element* optics;
    static void SetUpTestSuite()
    {
        mdebug = 0;
        std::string file = std::string(VQ_DATA_DIR) + "/opticdef.dat";
        optics = static_cast<element*>(get_data(file.c_str(), optstore, GD_DELIM, GD_LEADCOM,
                                                GD_ANYCOM, GD_DXCOM, "", ""));
    }
    static void TearDownTestSuite() { optics = kill_elementq(optics); }
    static element* el(const char* name) { return find_element(optics, name); }
};
element* ObsBundled::optics = nullptr;

// The sample file: every field as written, and nothing printed.
TEST_F(ObsBundled, SampleFileReads)
{
    ASSERT_NE(optics, nullptr);
    FILE* f = fopen(VQ_TEST_SRC "/engine/fixtures/mask01.obs", "r");
    ASSERT_NE(f, nullptr);
    CaptureStdout();
    Obs* a = read_obsfile(f, optics);
    std::string out = GetCapturedStdout();
    fclose(f);
    EXPECT_EQ(out, "");
    EXPECT_STREQ(a->oname, "J_Doe");
    EXPECT_STREQ(a->fname, "mask01");
    EXPECT_STREQ(a->title, "Test field one");
    EXPECT_STREQ(a->source->tag, "Plenor");
    EXPECT_EQ(a->source->v, 4.70f);
    EXPECT_NEAR(a->ra, 10.341666666666667 * M_PI / 12, 1e-12);
    EXPECT_DOUBLE_EQ(a->dec, -45.5 * D2R);
    EXPECT_DOUBLE_EQ(a->angle, 30 * D2R);
    EXPECT_EQ(a->Instr_mt, el("VORAN_sc"));
    EXPECT_EQ(a->Tel_scope, el("Corvalen"));
    EXPECT_EQ(a->Disperser, el("VORAN_grism_300"));
    EXPECT_EQ(Cur_grism, a->Disperser);
    EXPECT_EQ(Cur_grating, nullptr);
    EXPECT_EQ(a->cw, grwavc(a->Disperser, a->temp));  // the grism fixes the wavelength
    EXPECT_NE(a->cw, 6500);
    EXPECT_EQ(a->sw, 6500);
    EXPECT_DOUBLE_EQ(a->D_angle, 20.4 * D2R);
    EXPECT_EQ(a->reflimit, 0);
    EXPECT_EQ(a->apri, 0.5);
    EXPECT_EQ(a->reference_slit.shape, SQUARE);
    EXPECT_EQ(names(a->comments), (std::vector<std::string>{" A global comment"}));
    EXPECT_EQ(names(a->pcom), (std::vector<std::string>{" No rotator warnings above horizon."}));
    EXPECT_EQ(names(a->objfiles), (std::vector<std::string>{"mask01.cat"}));
    EXPECT_EQ(a->Dstat, 0);
    EXPECT_EQ(foclen(a), 71089.373);
    kill_obs(a);
}

// An overlap is taken from minus the detector's width, beyond which no two spectra
// fit on it, up to the width in pixels of the default slit's spectrum at the
// hundredths, where its edges meet: more overlap turns it inside out and gives no
// more slits (voran01: 141 at 42, 134 at 43, 65 at 100). Mended: a round 100 either
// way refused wide margins that make sound masks, and took overlaps past the turn;
// then the bound was the whole pixel below the turn, and telk201 lost its 25th slit
// (29.87 gives 25, 29 gives 24).
TEST_F(ObsBundled, OverlapWithinTheSpectraOfItsSlits)
{
    const std::string SPECTRUM = " pixels: minus the detector's width to the default slit's spectrum width)";
    const std::string VORAN01 = "(-8192 to +42" + SPECTRUM, VORAN02 = "(-8192 to +84.01" + SPECTRUM,
                      TELK301 = "(-4096 to +55.14" + SPECTRUM, TELK201 = "(-2048 to +29.87" + SPECTRUM,
                      BRISA01 = "(-4096 to +71.07" + SPECTRUM, QUILL01 = "(-8192 to +50.4" + SPECTRUM;
    const struct {
        const char* sample;
        const char* overlap;
        const std::string* why;  // null: taken
    } rows[] = {
        {"voran01", "42", nullptr},
        {"voran01", "-8192", nullptr},
        {"voran01", "-1000", nullptr},
        {"voran01", "42.01", &VORAN01},
        {"voran01", "43", &VORAN01},
        {"voran01", "100", &VORAN01},
        {"voran01", "-8193", &VORAN01},
        {"voran02", "84.01", nullptr},
        {"voran02", "84.02", &VORAN02},
        {"telk301", "55.14", nullptr},
        {"telk301", "55.15", &TELK301},
        {"telk301", "-4096", nullptr},
        {"telk301", "-4097", &TELK301},
        {"telk201", "29.87", nullptr},
        {"telk201", "-2048", nullptr},
        {"telk201", "29.88", &TELK201},
        {"telk201", "30", &TELK201},
        {"telk201", "-2049", &TELK201},
        {"brisa01", "71.07", nullptr},
        {"brisa01", "71.08", &BRISA01},
        {"quill01", "50.4", nullptr},
        {"quill01", "50.41", &QUILL01},
    };
    scratchdir dir;
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.sample) + " OVERLAP " + r.overlap);
        std::ifstream in(std::string(VQ_DATA_DIR) + "/" + r.sample + ".obs");
        std::stringstream text;
        text << in.rdbuf() << "OVERLAP " << r.overlap << "\n";
        const std::string file = text.str();
        const int line = static_cast<int>(std::count(file.begin(), file.end(), '\n'));
        FILE* f = fopen(dir.write("test.obs", file).c_str(), "r");
        std::vector<refused_line> listed;
        CaptureStdout();
        Obs* a = read_obsfile(f, optics, &listed);
        const std::string out = GetCapturedStdout();
        fclose(f);
        if (!r.why) {
            EXPECT_EQ(a->Flag & OF_REFUSED, 0) << out;
            EXPECT_EQ(a->minsep, -atof(r.overlap));
        } else {
            ASSERT_EQ(listed.size(), 1u) << out;
            EXPECT_EQ(listed[0].line, line);
            EXPECT_EQ(listed[0].why, std::string("OVERLAP \"") + r.overlap + "\" is out of range " + *r.why);
            EXPECT_EQ(a->minsep, 2.5);
        }
        kill_obs(a);
    }
}

// Behind a slicer the spectra are those of the slit as its subfield shows it: a
// subfield that shows it twice as long makes them twice as wide, and so the
// overlap that turns them. The last build took the telescope's scale alone.
TEST_F(ObsBundled, OverlapBoundedAsTheSlicerShowsTheSlit)
{
    scratchdir dir;
    auto bound = [&](element* ring) {
        FILE* f = fopen(VQ_DATA_DIR "/quill01.obs", "r");
        CaptureStdout();
        Obs* a = read_obsfile(f, ring);
        const value_bound b = overlap_bound(a);
        GetCapturedStdout();
        fclose(f);
        kill_obs(a);
        return b.hi;
    };
    std::ifstream in(VQ_DATA_DIR "/opticdef.dat");
    std::stringstream text;
    text << in.rdbuf();
    std::string doubled = text.str();
    const std::string centre = "tran  2 2   0  0   1 0  0 0";  // the subfield at the field centre
    ASSERT_NE(doubled.find(centre), std::string::npos);
    doubled.replace(doubled.find(centre), centre.size(), "tran  2 2   0  0   2 0  0 0");
    const std::string file = dir.write("opticdef.dat", doubled);
    CaptureStdout();
    element* wide = static_cast<element*>(
        get_data(file.c_str(), optstore, GD_DELIM, GD_LEADCOM, GD_ANYCOM, GD_DXCOM, "", ""));
    GetCapturedStdout();
    ASSERT_NE(wide, nullptr);
    const double plain = bound(optics);
    EXPECT_EQ(plain, 50.4);
    EXPECT_NEAR(bound(wide), 2 * plain, 0.5);
    kill_elementq(wide);
}

// The angle of an echellette grism is that of its grating face.
TEST_F(ObsBundled, GrismAngles)
{
    Obs* a = defobs(optics);
    struct {
        const char* disp;
        double deg;
    } rows[] = {{"VORAN_grism_300", 20.4}, {"LDP_Prism", -30}, {"TELK3_VPHall", 0}};
    for (auto& r : rows) {
        a->Disperser = el(r.disp);
        CaptureStdout();
        normalize_obs(a);
        GetCapturedStdout();
        EXPECT_DOUBLE_EQ(a->D_angle, r.deg * D2R) << r.disp;
        EXPECT_EQ(Cur_grism, el(r.disp));
    }
    kill_obs(a);
}

}  // namespace
