// The sky window asked for with no star source, on laptop screens under twm with its
// title bars: the designer says in a box why no window stays, as it says its other
// refusals, and goes on.
#include "designerx.h"
#include "smallx.h"

#include <string>

#include "skywin/skywin.h"

namespace {

using namespace xfix;

constexpr char SKY_TITLE[] = "VOvi-Sky";

class sky_told : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        signal(SIGALRM, on_alarm);
        alarm(85);
    }
    void TearDown() override { alarm(0); }
};

// Options Skywin with no catalogue tree and no star server: the sky window closes
// and a "Sky Window Alert" box, on the screen, says why (nothing was shown but the
// console's lines, which stay). Asked for again, the window opens on the local
// catalogues, as the Options entry was cleared, and says it has no stars.
TEST_P(sky_told, noStarSourceIsSaidInABox)
{
    const std::string size = GetParam();
    kvdir dir;
    small_screen screen(dir.path, size, true);
    ASSERT_FALSE(screen.name.empty()) << "no small X server";
    spill(dir.at("voran01.obs"), sample("voran01"));
    const managed_run run(dir, {"voran01"},
                          {{"DISPLAY", screen.name}, {"CATPATH", dir.at("nocats")}, {"CATCACHE", "/dev/null"},
                           {"CATSERVER", ""}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    const layout l;
    ASSERT_TRUE(choose(w, l, OPTfield, OPT_SKYWIN));
    const Window box = find_managed(SKY_ALERT, PATIENCE);
    ASSERT_NE(box, 0u) << slurp(dir.at(".err"));
    const shot s = drawn(box, [](const shot& s) { return s.count(BLACK) > 300; }, "the box's text");
    save(s, KV_ARTIFACTS, "plenor-sky-alert-" + size + ".png");
    save(take(gwx_app->rwin), KV_ARTIFACTS, "plenor-sky-alert-screen-" + size + ".png");
    EXPECT_TRUE(framed_on_screen(box));
    EXPECT_EQ(find_managed(SKY_TITLE, 1), 0u) << "the sky window closed before the box";
    ASSERT_TRUE(answer_box(SKY_ALERT, message_ok));
    const std::string err = slurp(dir.at(".err"));
    EXPECT_NE(err.find(" Make sure \"CATPATH\" is defined correctly.\n Using network catalog feature.\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("  ** Internet catalog service not available. **\n"), std::string::npos) << err;

    ASSERT_TRUE(choose(w, l, OPTfield, OPT_SKYWIN));
    const Window sky = find_managed(SKY_TITLE, PATIENCE);
    ASSERT_NE(sky, 0u) << slurp(dir.at(".err"));
    const shot again = drawn(sky, [](const shot& s) { return s.count(0xFFFFFF) > 300; }, "its line of no stars");
    save(again, KV_ARTIFACTS, "plenor-sky-nostars-" + size + ".png");
    EXPECT_EQ(find_managed(SKY_ALERT, 1), 0u) << "told once";
    end_watch gone(sky);
    ASSERT_EQ(wm_close(sky), 0);
    ASSERT_TRUE(gone.ended());
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

INSTANTIATE_TEST_SUITE_P(screen, sky_told, ::testing::Values("1024x768", "800x600"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string("screen") + i.param; });

}  // namespace
