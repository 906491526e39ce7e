// A real window manager on the private display, for the window tests whose
// behaviour depends on one: Debian's twm, started for one test with a
// configuration of the test's own and stopped at its end; the client windows it
// manages found by name; and its close asked for as a user asks for it.
#pragma once

#include "xshot.h"

#include <fcntl.h>

#include <fstream>
#include <string>

namespace xfix {

// twm on the private display. Windows keep the places they ask for and get no
// title bar (with `titles`, twm's own above each window, as a user's twm gives);
// F9 over a window is its close (f.delete), which sends a window that takes
// WM_DELETE_WINDOW that request, and rings the bell for any other window. The
// configuration and twm's messages stay in the test's folder. On the display
// named, the private one by default.
struct twm {
    pid_t pid = -1;
    explicit twm(const std::string& folder, const std::string& name = display_name(), bool titles = false)
    {
        const std::string rc = folder + "/.twmrc", log = folder + "/.twm";
        std::ofstream(rc) << "UsePPosition \"on\"\nRandomPlacement\n" << (titles ? "" : "NoTitle\n")
                          << "\"F9\" = : window : f.delete\n";
        const char* argv[] = {"twm", "-display", name.c_str(), "-f", rc.c_str(), nullptr};
        posix_spawn_file_actions_t acts;
        posix_spawn_file_actions_init(&acts);
        posix_spawn_file_actions_addopen(&acts, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&acts, 1, 2);
        if (posix_spawnp(&pid, "twm", &acts, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&acts);
    }
    twm(const twm&) = delete;
    twm& operator=(const twm&) = delete;
    // Ends twm, which gives its windows back to the root first.
    void stop()
    {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int st;
        bool ended = false;
        for (int t = 0; t < 100 && !(ended = waitpid(pid, &st, WNOHANG) == pid); ++t) gwx_msleep(50);
        if (!ended) kill(pid, SIGKILL), waitpid(pid, &st, 0);
        pid = -1;
    }
    ~twm() { stop(); }
};

// The client window of that name once a window manager has taken it into its
// frame (its parent is not the root any more); 0 when none is within ms.
inline Window find_managed(const char* name, int ms = 20000)
{
    Display* d = gwx_app->disp;
    for (int t = 0; t < ms; t += 50) {
        Window root, parent, *frames = nullptr, found = 0;
        unsigned int n = 0;
        if (XQueryTree(d, gwx_app->rwin, &root, &parent, &frames, &n)) {
            for (unsigned int i = 0; i < n && !found; ++i) found = named_child(d, frames[i], name);
            if (frames) XFree(frames);
        }
        if (found) return found;
        gwx_msleep(50);
    }
    return 0;
}

// The window manager's frame of client window w (the root's child that holds it);
// w itself when it has none.
inline Window frame_of(Window w)
{
    Display* d = gwx_app->disp;
    for (;;) {
        Window root, parent, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return w;
        if (kids) XFree(kids);
        if (parent == root || parent == 0) return w;
        w = parent;
    }
}

// Whether window w with its frame and borders lies wholly on the screen.
inline bool framed_on_screen(Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(gwx_app->disp, frame_of(w), &a)) return false;
    const int b = 2 * a.border_width;
    return a.x >= 0 && a.y >= 0 && a.x + a.width + b <= gwx_app->sw && a.y + a.height + b <= gwx_app->sh;
}

// The window manager's close of window w, as a user asks for it: F9 with the
// pointer over the window.
inline int wm_close(Window w) { return robot_on(w, "5 5 sleep 0.3 key F9"); }

}  // namespace xfix
