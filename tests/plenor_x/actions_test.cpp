// The designer's actions on the private X server: the whole road with the real
// programs (a bundled observation edited, a guide star picked in the sky window,
// saved, the generator run from the button, its file made into a mask and cut);
// the generator button with a stand-in generator and its refusal box; the
// object-file box, the Save As box and the test build's Exit; the image test
// mode's catalogue button.
#include "designerx.h"

#include <X11/keysym.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/constants.h"
#include "sky/catstar.h"
#include "skyfix.h"

namespace {

using namespace xfix;

constexpr char SKY_TITLE[] = "VOvi-Sky";
constexpr char PLOT_TITLE[] = "(dbP voran01) Korvath Debug (V2.13)";
constexpr double RA0 = 3 + 32 / 60.0 + 28 / 3600.0, DEC0 = -(27 + 48 / 60.0 + 30 / 3600.0);  // voran01
// The sky window's first scale for VORAN's probes: 1.2 (975 + 985) / 650 "/px.
constexpr double SKY_SCALE = 1.2 * 1960 / 650;
constexpr int SKY_W = 800, SKY_H = 650;
// The sky window's background: lightskyblue, each component times 0.975.
constexpr unsigned long SKY = ((unsigned long)(0x8787 * 0.975) >> 8 << 16) |
                              ((unsigned long)(0xCECE * 0.975) >> 8 << 8) | ((unsigned long)(0xFAFA * 0.975) >> 8);

// A point of the sky map's plane (arcsec, at the field's slit angle 0) and its
// pixel in the sky window.
struct planept {
    double x, y;
    int px() const { return static_cast<int>(std::lround(x / SKY_SCALE + SKY_W / 2)); }
    int py() const { return static_cast<int>(std::lround(SKY_H / 2 - y / SKY_SCALE)); }
};

planept polar(double r, double deg) { return {r * std::cos(deg * D2R), r * std::sin(deg * D2R)}; }

// Stars about voran01's field: one in the first probe's area (r 875 to 975",
// 63 to 110 degrees) away from the file's own guide star, a bright one near the
// centre, and a scatter inside the probes' reach.
std::vector<liststar> voran_field(const planept& pick)
{
    reset_sky();
    view(RA0, DEC0, 0, 1, SKY_W, SKY_H, CAT_USNO_AO);
    std::vector<liststar> stars;
    auto add = [&](planept p, float mag) {
        const CATstar s = star_at(p.x, p.y, mag);
        stars.push_back(liststar{s.alpha, s.delta, mag, ""});
    };
    add(pick, 13);
    add({150, 150}, 9.5f);
    for (int i = 0; i < 14; ++i) add(polar(250 + 35 * i, 40 * i), 14 + 0.1f * i);
    reset_sky();
    return stars;
}

std::string bin_dir(const std::string& program) { return std::filesystem::path(program).parent_path().string(); }


std::string click_at(int x, int y) { return click(std::to_string(x) + " " + std::to_string(y)); }

// Waits (10 s at most) until text shows in what the program printed into file.
bool printed(const kvdir& dir, const char* file, const std::string& text) { return file_holds(dir.at(file), text); }

bool plot_drawn(const shot& s) { return s.at(275, 325) == BLACK && s.near(14, 325, RED); }

// The bundled observation edited through the window: another instrument and slit
// width, a guide star picked in the sky window; saved; the generator button runs
// the real korvath on the saved file (a quick look in its plot window); korvath
// then makes the mask of that file and brenlow cuts it.
TEST_F(window_test, endToEndWithTheRealPrograms)
{
    // Three programs on a busy machine: the watchdog bounds the test, the waits
    // follow the windows.
    alarm(85);
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    const planept chosen = polar(925, 100);
    const std::vector<liststar> stars = voran_field(chosen);
    mkcatalog(dir.at("cats"), stars, "usno-a");
    designer_run run(dir, {"voran01"},
                     {{"CATPATH", dir.at("cats")}, {"CATCACHE", "/dev/null"}, {"CATSERVER", ""}, {"MYDISPLAY", ""},
                      {"PATH", path_with(bin_dir(KORVATH_BIN))}},
                     PLENOR_BIN, "yes\n");  // for the generator's question on its few alignment stars
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    for (const std::string& act : {l.of(swidfield) + " sleep 0.3 type --delay 40 1.5", l.of(swidfield) + " key Return"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
    ASSERT_EQ(robot_on(w, pick(w, l, instfield, INST_Vsc, INST_Vlc) + pick(w, l, dispfield, 0, 3) +
                              drop_entry(w, l, OPTfield, OPT_SKYWIN)),
              0);

    // The sky window on the generated catalogue: the star clicked becomes the
    // first probe's guide star.
    Window sky = find_window(SKY_TITLE);
    ASSERT_NE(sky, 0u) << slurp(dir.at(".err"));
    const int x = chosen.px(), y = chosen.py();
    drawn(sky, [&](const shot& s) { return s.at(x, y) != SKY; }, "the chosen star");
    ASSERT_EQ(robot_on(sky, click_at(x, y)), 0);
    const shot s = drawn(sky, [&](const shot& s) {
        int red = 0;
        for (int dy = -12; dy <= 12; ++dy)
            for (int dx = -12; dx <= 12; ++dx) red += s.at(x + dx, y + dy) == RED;
        return red > 10;
    }, "the star marked as guide star");
    save(s, KV_ARTIFACTS, "plenor-sky-window.png");

    // The sky window closes through Options; File, Save writes what was chosen.
    ASSERT_EQ(raise_window(w), 0);
    ASSERT_EQ(robot_on(w, drop_entry(w, l, OPTfield, OPT_SKYWIN) + then(w) + file_entry(w, l, SAVE)), 0);
    ASSERT_TRUE(file_holds(dir.at("voran01.obs"), "INSTRUMENT VORAN_lc\n")) << slurp(dir.at(".err"));
    const std::string saved = slurp(dir.at("voran01.obs"));
    EXPECT_NE(saved.find("\nDISPERSER  VORAN_600A\n"), std::string::npos) << saved;
    // The star picked, to the catalogue's precision.
    double ra = 0, dec = 0;
    const size_t gs1 = saved.find("\nGS1 ");
    ASSERT_NE(gs1, std::string::npos) << saved;
    ASSERT_EQ(sscanf(saved.c_str() + gs1, "\nGS1 %lf %lf", &ra, &dec), 2);
    EXPECT_NEAR(ra, stars[0].ra, 0.1 / 54000);
    EXPECT_NEAR(dec, stars[0].dec, 0.1 / 3600);
    EXPECT_NE(slurp(dir.at("voran01.obs")).find("\nSLITSIZE  1.500 "), std::string::npos);
    save(settled(w), KV_ARTIFACTS, "plenor-saved.png");

    // The generator button: korvath reads the saved file by its full path.
    ASSERT_EQ(robot_on(w, click(l.of(actfield))), 0);
    Window plot = find_window(PLOT_TITLE);
    ASSERT_NE(plot, 0u) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    drawn(plot, plot_drawn, "the mask plotted");
    press_key(plot, XK_q);
    EXPECT_TRUE(printed(dir, ".out", "-Executing: \"korvath -q -c -- " + dir.at("voran01.obs") + "\" \n"))
        << slurp(dir.at(".out"));
    EXPECT_TRUE(printed(dir, ".out", " Objects - Slits  Alignment Other")) << slurp(dir.at(".out"));
    // The designer takes the menu once the generator has ended, however long that is.
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at(".err")).find("The generator"), std::string::npos) << slurp(dir.at(".err"));
    EXPECT_FALSE(dir.has("voran01.SMF")) << "a quick look writes no mask";

    // The saved file makes a mask, and the mask is cut.
    const kvrun k = korvath({"-s", dir.at("voran01.obs")}, dir, "yes\n");
    ASSERT_EQ(k.status, 0) << k.out << k.err;
    ASSERT_TRUE(dir.has("voran01.SMF"));
    const std::string smf = slurp(dir.at("voran01.SMF"));
    EXPECT_NE(smf.find("VORAN_lc"), std::string::npos);
    const kvrun b = run_program(BRENLOW_BIN, {"voran01.SMF"}, dir);
    EXPECT_EQ(b.status, 0) << b.out << b.err;
    bool cut = false;
    for (const auto& e : std::filesystem::directory_iterator(dir.path))
        cut = cut || e.path().extension() == ".nc";
    EXPECT_TRUE(cut) << b.out;
}

// A file name with a blank: the refresh writes FILENAME my_field, and the generator
// the button runs on the file takes that '_' for the blank of the file's name and
// shows the quick look (the last build refused it: "Names must match").
TEST_F(window_test, generatorButtonOnAFileNameWithABlank)
{
    alarm(85);
    kvdir dir;
    spill(dir.at("my field.obs"), sample("telk301"));
    const kvrun p = plenor({"-r", "my field"}, dir);
    ASSERT_EQ(p.status, 0) << p.out << p.err;
    ASSERT_NE(slurp(dir.at("my field.obs")).find("\nFILENAME  my_field\n"), std::string::npos);
    designer_run run(dir, {"my field"}, {{"PATH", path_with(bin_dir(KORVATH_BIN))}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    ASSERT_EQ(robot_on(w, click(l.of(actfield))), 0);
    Window plot = find_window("(dbP my_field) Korvath Debug (V2.13)");
    ASSERT_NE(plot, 0u) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    // The plot of a TELK3 mask: anything drawn on the background will do.
    drawn(plot, [](const shot& s) { return static_cast<size_t>(s.count(s.px[0])) < s.px.size(); }, "a plot");
    press_key(plot, XK_q);
    EXPECT_TRUE(printed(dir, ".out", " Objects - Slits  Alignment Other")) << slurp(dir.at(".out"));
    ASSERT_TRUE(choose(w, l, iqfield, QUIT_NOSAV));
    EXPECT_EQ(finish(run.pid), PL_OK) << slurp(dir.at(".err"));
    EXPECT_EQ(slurp(dir.at(".out")).find("File name error"), std::string::npos) << slurp(dir.at(".out"));
}

// A stand-in generator on PATH records its arguments and the sockets it holds;
// it ends with status 3.
struct standin_generator {
    std::string bin, log;
    explicit standin_generator(const kvdir& dir) : bin(dir.at("bin")), log(dir.at("argv.log"))
    {
        mkdir(bin.c_str(), 0755);
        spill(bin + "/korvath", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + log +
                                    ".part\"\nprintf 'sockets %s\\n' $(ls -l /proc/$$/fd | grep -c socket) >> \"" +
                                    log + ".part\"\nmv \"" + log + ".part\" \"" + log + "\"\nexit 3\n");
        chmod((bin + "/korvath").c_str(), 0755);
    }
};

TEST_F(window_test, generatorButtonWithAStandIn)
{
    kvdir dir;
    standin_generator g(dir);
    const std::string file = dir.at("v;1.obs");
    spill(file, sample("voran01"));
    designer_run run(dir, {"v;1"}, {{"PATH", path_with(g.bin)}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    const std::string before = slurp(file);
    layout l;
    ASSERT_EQ(robot_on(w, click(l.of(actfield))), 0);
    ASSERT_TRUE(file_holds(g.log, "sockets")) << slurp(dir.at(".out")) << slurp(dir.at(".err"));
    EXPECT_EQ(lines_of(g.log), (std::vector<std::string>{"-q", "-c", "--", file, "sockets 0"}));
    EXPECT_TRUE(printed(dir, ".err", " ** The generator \"korvath\" ended with status 3.\n"));
    // The window shows it too, and waits until it is read.
    const Window box = find_window("Generator Alert");
    ASSERT_NE(box, 0u) << slurp(dir.at(".out"));
    end_watch gone(box);
    ASSERT_EQ(robot_on(box, message_ok(box)), 0);
    ASSERT_TRUE(gone.ended()) << "the box is answered";
    EXPECT_EQ(slurp(file), before) << "an unchanged file is not written again";
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// A new observation has no name: the refusal's box, and no generator.
TEST_F(window_test, refusalBoxAndNoGenerator)
{
    kvdir dir;
    standin_generator g(dir);
    designer_run run(dir, {}, {{"PATH", path_with(g.bin)}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    const Window box = box_after(w, click(l.of(actfield)), "No file name found.");
    ASSERT_NE(box, 0u);
    ASSERT_EQ(robot_on(box, message_ok(box)), 0);
    ASSERT_EQ(robot_on(w, file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_FALSE(dir.has("argv.log"));
}

// The object-file box takes a name of 100 characters typed into its last spare row;
// Save As writes under the name of its answer; the test build's Exit leaves.
TEST_F(window_test, objectFilesSaveAsAndExit)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    const std::string link = dir.at("tplenor");
    ASSERT_EQ(symlink(PLENOR_BIN, link.c_str()), 0);
    designer_run run(dir, {"voran01"}, {}, link);
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;

    const Window box = box_after(w, click(l.of(objlfld)), "Object Files");
    ASSERT_NE(box, 0u);
    const char* labels[] = {" ", " ", " ", " ", " ", " ", ""};
    const std::string wide(16, ' ');
    const char* values[] = {"voran01.cat", "voran01s.cat", " ", " ", " ", wide.c_str(), nullptr};
    const BoxPlan plan = gwx_MultiParPlan("Object Files", labels, values, [](const char* s) {
        return GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, s);
    });
    const BoxItem &last = plan.fields[5], &ok = plan.buttons[0];
    const std::string name(96, 'n');
    ASSERT_EQ(robot_on(box, click_at(last.x + last.w / 2, last.y + last.h / 2) + " key Escape type --delay 2 " + name +
                                ".cat"),
              0);
    ASSERT_EQ(robot_on(box, click_at(ok.x + ok.w / 2, ok.y + ok.h / 2)), 0);
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE)), 0);
    ASSERT_TRUE(file_holds(dir.at("voran01.obs"), "OBJFILE  " + name + ".cat\n")) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at("voran01.obs")).find("OBJFILE  voran01s.cat\nOBJFILE  " + name), std::string::npos);

    const Window ask = box_after(w, file_entry(w, l, SAVE_AS), "Save As");
    ASSERT_NE(ask, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, ask, &a);
    mkdir(dir.at("xy.z").c_str(), 0755);
    ASSERT_EQ(robot_on(ask, click_at(a.width / 2, 57) + " key Escape type --delay 2 " + dir.at("xy.z/longfilename.obs")),
              0);
    ASSERT_EQ(robot_on(ask, std::to_string(a.width / 2) + " 57 key Return"), 0);
    ASSERT_TRUE(file_holds(dir.at("xy.z/longfile.obs"), "FILENAME  longfile\n")) << slurp(dir.at(".err"));

    ASSERT_EQ(robot_on(w, click(l.of(killfld))), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

// A path typed into the Save As box beyond its 127 characters is refused whole:
// nothing is written anywhere, and the observation keeps its name.
TEST_F(window_test, saveAsRefusesAPathLongerThanItsField)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    designer_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    // The field ends inside the long folder's name: cut there, the path would name
    // a file beside that folder.
    const std::string folder = dir.at(std::string(120, 'd'));
    const std::string typed = folder + "/other.obs";
    ASSERT_GT(typed.size(), 127u);
    ASSERT_LT(dir.path.size() + 13, 120u);
    mkdir(folder.c_str(), 0755);
    const Window ask = box_after(w, file_entry(w, l, SAVE_AS), "Save As");
    ASSERT_NE(ask, 0u);
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, ask, &a);
    ASSERT_EQ(robot_on(ask, click_at(a.width / 2, 57) + " key Escape type --delay 2 " + typed), 0);
    ASSERT_EQ(robot_on(ask, std::to_string(a.width / 2) + " 57 key Return"), 0);
    const Window alert = shown_box("Error Alert", 10000);
    ASSERT_NE(alert, 0u) << slurp(dir.at(".err"));
    ASSERT_EQ(robot_on(alert, message_ok(alert)), 0);  // below the message's lines
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE) + then(w) + file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    const std::string out = slurp(dir.at(".out"));
    EXPECT_NE(out.find(" ** Path \"" + typed.substr(0, 127) + "...\" is too long: 120 bytes or more.\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find(" == Writing to \"voran01.obs\"\n"), std::string::npos) << out;
    EXPECT_TRUE(has_line(lines_of(dir.at("voran01.obs")), "FILENAME  voran01")) << slurp(dir.at("voran01.obs"));
    std::vector<std::string> obs;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path))
        if (e.path().extension() == ".obs") obs.push_back(e.path().filename().string());
    EXPECT_EQ(obs, std::vector<std::string>{"voran01.obs"});
}

// Typing into the object-file box and cancelling it leaves the list as it was and
// sends nothing to the box's windows once they are gone.
TEST_F(window_test, objectFilesTypedThenCancelled)
{
    kvdir dir;
    spill(dir.at("voran01.obs"), sample("voran01"));
    const std::string before = slurp(dir.at("voran01.obs"));
    designer_run run(dir, {"voran01"});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    layout l;
    const char* labels[] = {" ", " ", " ", " ", " ", " ", ""};
    const std::string wide(16, ' ');
    const char* values[] = {"voran01.cat", "voran01s.cat", " ", " ", " ", wide.c_str(), nullptr};
    const BoxPlan plan = gwx_MultiParPlan("Object Files", labels, values, [](const char* s) {
        return GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, s);
    });
    const BoxItem &row = plan.fields[2], &cancel = plan.buttons[1];
    for (int i = 0; i < 4; ++i) {
        const Window box = box_after(w, click(l.of(objlfld)), "Object Files");
        ASSERT_NE(box, 0u);
        ASSERT_EQ(robot_on(box, click_at(row.x + row.w / 2, row.y + row.h / 2) + " type --delay 20 extra.cat"), 0);
        // As a quick hand does it: the pointer leaves the field and clicks at once.
        ASSERT_EQ(robot_on(box, std::to_string(cancel.x + cancel.w / 2) + " " +
                                    std::to_string(cancel.y + cancel.h / 2) + " click 1"),
                  0);
        bool gone = false;
        for (int t = 0; t < 100 && !(gone = find_window("Object Files", 1) == 0); ++t) gwx_msleep(50);
        ASSERT_TRUE(gone);
    }
    // The window takes the entries in turn: the save is done before the quit.
    ASSERT_EQ(robot_on(w, file_entry(w, l, SAVE) + then(w) + file_entry(w, l, QUIT_NOSAV)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
    EXPECT_NE(slurp(dir.at(".out")).find(" == Writing to \"voran01.obs\"\n"), std::string::npos);
    const std::string err = slurp(dir.at(".err"));
    EXPECT_EQ(err.find("BadWindow"), std::string::npos) << err;
    EXPECT_EQ(err.find("gwx_error_handler"), std::string::npos) << err;
    const std::vector<std::string> v = lines_of(dir.at("voran01.obs"));
    EXPECT_TRUE(has_line(v, "OBJFILE  voran01.cat"));
    EXPECT_FALSE(has_line(v, "OBJFILE  extra.cat")) << slurp(dir.at("voran01.obs"));
}

// Image test mode: "Obscat" appends the line of the blank observation to
// observing.cat and shows it on standard error.
TEST_F(window_test, imageModeCatalogueButton)
{
    kvdir dir;
    mkcatalog(dir.at("cats"), {{6, 0, 12, ""}}, "usno-a");
    designer_run run(dir, {"-t"}, {{"CATPATH", dir.at("cats")}, {"CATCACHE", "/dev/null"}, {"CATSERVER", ""}});
    const Window w = run.w;
    ASSERT_NE(w, 0u) << slurp(dir.at(".err"));
    ASSERT_NE(find_window(SKY_TITLE), 0u) << "-t opens the sky window";
    layout l;
    snprintf(dw.but[actfield].label, sizeof dw.but[actfield].label, "Obscat");
    ASSERT_EQ(robot_on(w, click(l.of(actfield))), 0);
    const std::string line =
        "001 Unnamed 06:00:00.000 +00:00:00.00 2000.0 0.0 0.0 -136.15 OFF  0.0 0.0 0.0 0.0 0.0 0.0 \n";
    EXPECT_TRUE(file_holds(dir.at("observing.cat"), line)) << slurp(dir.at(".err"));
    EXPECT_TRUE(printed(dir, ".err", line));
    ASSERT_EQ(raise_window(w), 0);
    ASSERT_EQ(robot_on(w, file_entry(w, l, 0)), 0);
    EXPECT_EQ(finish(run.pid, 15000), PL_OK) << slurp(dir.at(".err"));
}

}  // namespace
