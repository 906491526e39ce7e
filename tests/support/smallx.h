// A private X server of a small screen for the window tests of what a laptop shows:
// started for one test in its scratch folder with a window manager (twm), the
// library opened on it and DISPLAY naming it for the robot; all undone at its end.
#pragma once

#include "wmfix.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace xfix {

struct small_screen {
    std::string dir, name, before;
    std::unique_ptr<twm> wm;
    // A screen of size ("WxH") with twm (its title bars with `titles`); name is
    // empty when the server did not start.
    small_screen(const std::string& folder, const std::string& size, bool titles = false) : dir(folder + "/xvfb")
    {
        if (const char* d = getenv("DISPLAY")) before = d;
        name = own_server(dir, size);
        if (name.empty() || !DUV_OpenLib(name.c_str(), 0x4061)) {
            name.clear();
            return;
        }
        setenv("DISPLAY", name.c_str(), 1);
        wm = std::make_unique<twm>(folder, name, titles);
    }
    small_screen(const small_screen&) = delete;
    small_screen& operator=(const small_screen&) = delete;
    ~small_screen()
    {
        wm.reset();
        if (!name.empty()) DUV_CloseLib(1);
        if (system(("bash " VQ_SUPPORT_DIR "/xvfb-stop.sh '" + dir + "'").c_str()) != 0) {
        }
        if (before.empty()) unsetenv("DISPLAY");
        else setenv("DISPLAY", before.c_str(), 1);
    }
};

}  // namespace xfix
