// The README's walk from a target list to G-code, run as its text gives it: every
// `sh` block of "Your first mask" in order, in one shell, in a stand-in of a clone
// (build, data, tools) with its own HOME; the designer's window step is answered
// here, and each step's result is checked in the files the walk made.
#include "designerx.h"

#include <signal.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace xfix;
namespace fs = std::filesystem;

constexpr char SKY_TITLE[] = "VOvi-Sky";

// The `sh` blocks of the README's section of that heading, in order.
std::vector<std::string> shell_blocks(const std::string& readme, const std::string& heading)
{
    std::vector<std::string> blocks;
    std::istringstream in(readme);
    bool inside = false, fenced = false;
    std::string block;
    for (std::string l; std::getline(in, l);) {
        if (!fenced && l.rfind("## ", 0) == 0) inside = l == "## " + heading;
        if (!inside) continue;
        if (!fenced && l == "```sh") {
            fenced = true;
            block.clear();
        } else if (fenced && l == "```") {
            fenced = false;
            blocks.push_back(block);
        } else if (fenced) {
            block += l + "\n";
        }
    }
    return blocks;
}

// Records of an object list whose first character is mark.
int records(const fs::path& list, char mark)
{
    int n = 0;
    for (const std::string& l : lines_of(list.string())) n += !l.empty() && l[0] == mark;
    return n;
}

// The numbers korvath's table gives on the row that begins with label.
std::vector<int> row(const std::string& out, const std::string& label)
{
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("\n *" + label + " +(\\d+) +(\\d+) +(\\d+)"))) return {};
    return {std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3])};
}

// The one file with that extension in folder, empty for none or several.
fs::path only(const fs::path& folder, const std::string& ext)
{
    fs::path found;
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ext) found = e.path(), ++n;
    return n == 1 ? found : fs::path();
}

// A bright star's disc: 6 by 6 black pixels, which no text of the sky window has.
bool star_disc(const shot& s)
{
    for (int y = 0; y + 6 <= s.h; ++y)
        for (int x = 0; x + 6 <= s.w; ++x) {
            bool black = true;
            for (int k = 0; k < 36 && black; ++k) black = s.at(x + k % 6, y + k / 6) == BLACK;
            if (black) return true;
        }
    return false;
}

// The walk's shell leads a process group of its own: a test that fails before the
// shell has ended, or reaches its time limit, leaves none of the walk's programs.
pid_t walk_group = 0;
struct group_reaper {
    pid_t pid;
    ~group_reaper()
    {
        if (pid <= 0) return;
        kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

void end_walk(int sig)
{
    if (walk_group > 0) kill(-walk_group, SIGKILL);
    on_alarm(sig);
}

class Readme : public window_test {};

TEST_F(Readme, yourFirstMaskFromATargetListToGCode)
{
    alarm(85);
    kvdir dir;
    const fs::path top = fs::path(VQ_DATA_DIR).parent_path();
    const std::vector<std::string> blocks = shell_blocks(slurp((top / "README.md").string()), "Your first mask");
    std::string script = "set -ex\n";
    for (const std::string& b : blocks) script += b;
    ASSERT_NE(script.find("plenor -k"), std::string::npos) << "no sky-window step in the walk:\n" << script;
    spill(dir.at("walk.sh"), script);
    const fs::path clone = dir.at("clone"), home = dir.at("home");
    fs::create_directories(clone);
    fs::create_directories(home);
    fs::create_directory_symlink(VQ_BUILD_DIR, clone / "build");
    fs::create_directory_symlink(top / "data", clone / "data");
    fs::create_directory_symlink(top / "tools", clone / "tools");

    // The installed programs find their data with none of the build tree's variables.
    launch walk{"/usr/bin/setsid", {"bash", dir.at("walk.sh")}, clone.string(), "",
                {{"HOME", home.string()}, {"DISPLAY", display_name()}, {"OPTICDEF", "-"}, {"CUTDEF", "-"},
                 {"DEFAULTS", "-"}, {"VQPATH", "-"}, {"CATSERVER", ""}, {"MYDISPLAY", ""}, {"GMAPCATS", "-"}},
                0, true};
    const pid_t pid = start_program(walk);
    group_reaper guard{pid};
    walk_group = pid;
    signal(SIGALRM, end_walk);
    const std::string log = clone / ".out";

    // The window step: the sky window picks the guide stars in the drawing that
    // shows the catalogue's stars; SavExit writes them.
    const Window w = drawn_window();
    ASSERT_NE(w, 0u) << slurp(log);
    const Window sky = find_window(SKY_TITLE);
    ASSERT_NE(sky, 0u) << slurp(log);
    drawn(sky, star_disc, "the catalogue's stars");
    save(settled(sky), KV_ARTIFACTS, "readme-sky-window.png");
    ASSERT_EQ(raise_window(w), 0);
    layout l;
    ASSERT_TRUE(choose(w, l, iqfield, SAVEXIT));

    int st = 0;
    ASSERT_TRUE(wait_until("the walk's commands to end", [&] { return waitpid(pid, &st, WNOHANG) == pid; }, 60000))
        << slurp(log);
    guard.pid = walk_group = 0;
    const std::string out = slurp(log);
    ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << out;

    // The observation refreshed, with the designer's producer line and both guide stars.
    fs::path smf;
    for (const auto& e : fs::recursive_directory_iterator(home))
        if (e.path().extension() == ".SMF") smf = e.path();
    ASSERT_FALSE(smf.empty()) << out;
    const fs::path field = smf.parent_path();
    const std::string obs = slurp(only(field, ".obs").string());
    EXPECT_NE(obs.find("# Written By:  Plenor"), std::string::npos) << obs;
    EXPECT_NE(obs.find("\nGS1 "), std::string::npos) << obs;
    EXPECT_NE(obs.find("\nGS2 "), std::string::npos) << obs;

    // Every record of the lists read; the mask holds the slits and holes korvath counted.
    int targets = 0, stars = 0;
    for (const auto& e : fs::directory_iterator(field))
        if (e.path().extension() == ".cat") targets += records(e.path(), '@'), stars += records(e.path(), '*');
    ASSERT_GT(targets, 0);
    EXPECT_EQ(row(out, "Totals:"), (std::vector<int>{targets, stars, 0})) << out;
    const std::vector<int> on = row(out, "On Mask:");
    ASSERT_EQ(on.size(), 3u) << out;
    EXPECT_GT(on[0], 0);
    int slits = 0, holes = 0;
    for (const std::string& s : lines_of(smf.string())) slits += s.rfind("SLIT ", 0) == 0, holes += s.rfind("HOLE ", 0) == 0;
    EXPECT_EQ(slits, on[0]);
    EXPECT_EQ(holes, on[1]);

    // The G-code ends the mask and gives its estimate after it.
    const std::string nc = slurp(only(field, ".nc").string());
    const size_t end = nc.find("M30  ( End of mask. )");
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_NE(nc.find("( Estimated cutting time: ", end), std::string::npos) << nc.substr(end);
}

}  // namespace
