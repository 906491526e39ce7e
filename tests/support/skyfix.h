// Fixtures of the sky library's and the sky window's tests: every program-wide
// record back to its start, output captured from a call, star lists written to
// files, catalogue trees made by tools/mkcatalog.py, the star-server stand-in
// tools/starserver.py, and maps with stars placed on them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scratchdir.h"
#include "sky/catstar.h"
#include "standin.h"

// Resets the defaults, catalogue, star-list, cache, map, run and window records.
void reset_sky();

class SkyTest : public testing::Test {
protected:
    void SetUp() override { reset_sky(); }
    void TearDown() override { reset_sky(); }
};

// The main instrument's element (an element of no ring: nothing frees it).
struct element;
extern element sky_voran;

// A sky test with a new observation shown (equinox 2000, no instrument).
struct Obs;
class ShownObs : public SkyTest {
protected:
    Obs* obs = nullptr;
    void SetUp() override;
    void TearDown() override;
};

// What f printed on standard output and on standard error.
struct printed {
    std::string out, err;
};
printed capture(const std::function<void()>& f);
// map_getlist with its output captured (into p when given).
int getlist(double a0, double d0, double rx, double ry, printed* p = nullptr);

// One star of a star list (see tools/mkcatalog.py): position, magnitude and the
// extra fields as "key=value" words.
struct liststar {
    double ra, dec, mag;
    std::string extra;
};
std::string starlist_text(const std::vector<liststar>& stars);

// Runs tools/mkcatalog.py on the stars, making the tree at root (all layouts, or
// the comma list given); fails the test when the tool fails.
void mkcatalog(const std::string& root, const std::vector<liststar>& stars,
               const std::string& layouts = "");

// The star-server stand-in serving stars, with the options given; calls() are the
// logged calls, one line each (method, path, agent, types, values; tab-separated).
struct starstandin {
    scratchdir dir;
    std::unique_ptr<standin> server;
    explicit starstandin(const std::vector<liststar>& stars,
                         const std::vector<std::string>& options = {});
    std::vector<std::vector<std::string>> calls() const;
};

// The fields of a star compared with a star list entry: within tolerances of
// position (arcsec) and magnitude.
::testing::AssertionResult near_star(const CATstar& s, const liststar& want, double arcsec,
                                     double mag);

// A map of catalogue cat about (ra hours, dec degrees) in the catalogue's equinox,
// with the slit angle pa (degrees), scale arcsec per pixel and a window w by h.
void view(double ra, double dec, double pa, double scale, int w, int h, int cat);
// A star at the point (x, y) arcsec of the map's projection plane.
CATstar star_at(double x, double y, float mag, const char* spc = "", long id = 0);
// Makes the stars the map's list.
void set_list(const std::vector<CATstar>& stars);
