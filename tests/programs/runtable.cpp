/*
 * Runs one table row and checks all it states. check_row fills a fresh scratch folder through the
 * row's prepare, runs the program there with the row's arguments, input, environment and mode
 * flag, and then checks the exit status, the ordered texts on both streams, the texts that must be
 * absent and the files left behind. Rows that need file modes are skipped where the modes cannot
 * hold.
 */
#include "runtable.h"

#include <fnmatch.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "filemodes.h"

namespace {

// Each expected text appears, in the given order.
void in_order(const std::string& text, const std::vector<std::string>& want, const char* what,
              const char* stream)
{
    // Each search starts just past the previous match, so the texts must appear in order without
    // overlapping; a missing text keeps the start where it was, so later texts are still checked.
    size_t at = 0;
    for (const std::string& s : want) {
        size_t k = text.find(s, at);
        EXPECT_NE(k, std::string::npos) << what << ": missing on " << stream << " \"" << s
                                        << "\" in\n" << text;
        if (k != std::string::npos) at = k + s.size();
    }
}

std::vector<std::string> listing(const kvdir& dir)
{
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(dir.path)) {
        std::string n = e.path().filename().string();
        // These three are the run's own stream files, which a row's left list does not count.
        if (n != ".in" && n != ".out" && n != ".err") v.push_back(n);
    }
    std::sort(v.begin(), v.end());
    return v;
}

bool matches(const std::vector<std::string>& names, const std::vector<std::string>& patterns)
{
    if (names.size() != patterns.size()) return false;
    std::vector<bool> used(names.size());
    for (const std::string& p : patterns) {
        size_t k = 0;
        // Each pattern takes the first unused name it matches, and the counts must be equal, so
        // every file is claimed exactly once; for example, {"*.nc", "*"} on a.SMF and a.nc gives
        // a.nc to "*.nc" and a.SMF to "*".
        while (k < names.size() && (used[k] || fnmatch(p.c_str(), names[k].c_str(), 0) != 0))
            ++k;
        if (k == names.size()) return false;
        used[k] = true;
    }
    return true;
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& n : v)
        s += (s.empty() ? "" : " ") + n;
    return s;
}

}  // namespace

void check_row(const runrow& r)
{
    if (r.modes && !modes_can_hold()) GTEST_SKIP() << "file modes cannot be made to hold for this row";
    kvdir dir;
    if (r.prepare) r.prepare(dir);
    launch l{r.prog, r.args, dir.path, r.in, r.env};
    l.modes = r.modes;
    kvrun run = run_program(l);
    EXPECT_EQ(run.status, r.status) << r.what << "\n" << run.out << run.err;
    in_order(run.out, r.said, r.what, "standard output");
    in_order(run.err, r.told, r.what, "standard error");
    for (const std::string& s : r.unsaid)
        EXPECT_EQ(run.out.find(s), std::string::npos) << r.what << ": said \"" << s << "\"";
    std::vector<std::string> now = listing(dir);
    EXPECT_TRUE(matches(now, r.left)) << r.what << ": left " << joined(now) << ", expected "
                                      << joined(r.left);
    // The row's own checks come last, after the folder has been listed.
    if (r.after) r.after(dir, run);
}
