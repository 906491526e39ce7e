// Fixture of the designer's in-process tests: the bundled optics, the designer's
// state reset before and after each test, an observation to edit, and saves into a
// scratch folder with the console output kept.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kvoptics.h"
#include "plenor.h"
#include "rotator.h"
#include "scratchdir.h"

// An element of the bundled optics.
inline element* el(const char* name)
{
    return find_element(optics(), name);
}

class Plenor : public testing::Test {
protected:
    scratchdir dir;
    Obs* a = nullptr;
    std::string out;  // console output of the last save or load

    static void reset()
    {
        reset_rotsettings();
        reset_rotstate();
        reset_file();
        setname("plenor");
        cmdline c;
        start_report(c);
    }
    void SetUp() override
    {
        optics();  // loaded before any test captures the console
        reset();
    }
    void TearDown() override
    {
        kill_obs(a);
        reset();
    }

    // A blank observation for an instrument and disperser of the bundled optics.
    Obs* make(const char* inst = "TELK3_NOR", const char* disp = "TELK3_Low")
    {
        kill_obs(a);
        a = defobs(optics());
        a->Instr_mt = inst ? el(inst) : nullptr;
        a->Disperser = disp ? el(disp) : nullptr;
        snprintf(a->fname, sizeof a->fname, "test01");
        testing::internal::CaptureStdout();
        normalize_obs(a);
        testing::internal::GetCapturedStdout();
        return a;
    }

    // An observation of the slicer aperture mode, with a position it will not keep.
    Obs* make_aperture()
    {
        make("VORAN_gdl", nullptr);
        a->Frontend = el("QUILL");
        a->ra = 1;
        a->dec = -0.5;
        a->angle = 0.3;
        return a;
    }

    // Saves the observation as name in the scratch folder; true when written.
    bool save(const std::string& name = "test01.obs")
    {
        testing::internal::CaptureStdout();
        bool ok = writeobs(dir.path(name).c_str(), a);
        out = testing::internal::GetCapturedStdout();
        return ok;
    }

    // The lines of a written file up to its status line.
    std::vector<std::string> lines(const std::string& name = "test01.obs")
    {
        std::ifstream f(dir.path(name), std::ios::binary);
        std::vector<std::string> v;
        for (std::string l; std::getline(f, l);) {
            if (!l.empty() && l[0] == '\0') break;
            v.push_back(l);
        }
        return v;
    }
};

inline std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& l : v) s += l + "\n";
    return s;
}
