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
        std::vector<std::string> v;
        for (const std::string& l : lines_of(dir.path(name))) {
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

// The designer's main window as records, without a display, on an observation of
// the bundled optics; the date menus are made for 2024 January 1.
#include "designer.h"
#include "night.h"

class Designer : public Plenor {
protected:
    static constexpr int TODAY = 60310;  // 2024-01-01
    Obf f{};

    void SetUp() override
    {
        Plenor::SetUp();
        reset_dwindow();
        reset_night();
    }
    void TearDown() override
    {
        reset_dwindow();
        reset_night();
        Plenor::TearDown();
    }
    // The window's widgets for an observation of instrument, disperser and front end.
    void open(const char* inst, const char* disp, const char* front = nullptr)
    {
        make(inst, disp);
        if (front) a->Frontend = el(front);
        reopen();
    }
    // The widgets made anew for the observation as it is.
    void reopen()
    {
        reset_dwindow();
        f.obs = a;
        f.gs = optics();
        f.changed = 0;
        snprintf(f.filename, sizeof f.filename, "%s", dir.path("test01.obs").c_str());
        testing::internal::CaptureStdout();
        make_widgets(&f, TODAY);
        out = testing::internal::GetCapturedStdout();
    }
    // Types text into a field and presses Return.
    void type(fieldid field, const char* text)
    {
        EditWindow* e = dw.fld[field].ew;
        snprintf(e->text, sizeof e->text, "%s", text);
        TextBack(e);
    }
    bool on(fieldid x) const { return enabled(dw.fld[x].ew); }
    bool on(buttonid x) const { return enabled(dw.but[x].bu); }
    bool on(menuid x) const { return enabled(&dw.mu[x]); }
    int sel(menuid x) const { return dw.mu[x].sel; }
    std::string entry(menuid x) const { return dw.mu[x].entry[dw.mu[x].sel].text; }
};
