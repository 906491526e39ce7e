// Fixture of the window tests: the private X server's display, a library context,
// a watchdog, a robot that drives the pointer and keyboard through XTest in a
// process of its own, and pixel probes.
#pragma once

// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/duv.h"

#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <list>
#include <string>

extern char** environ;

namespace xfix {

inline std::string display_name()
{
    std::ifstream f(GWX_XVFB_DIR "/display");
    std::string name;
    f >> name;
    return name;
}

// Starts an X server of the test's own in folder dir (WxH size), one that ends with
// this process whatever ends it; its display name, empty when it did not start.
inline std::string own_server(const std::string& dir, const std::string& size = "1280x1024")
{
    const std::string start = "bash " VQ_SUPPORT_DIR "/xvfb-start.sh '" + dir + "' " + size + " " +
                              std::to_string(getpid()) + " >/dev/null";
    std::string name;
    if (system(start.c_str()) == 0) std::ifstream(dir + "/display") >> name;
    return name;
}

inline void on_alarm(int)
{
    const char msg[] = "window test: time limit reached, a modal loop did not end\n";
    if (write(2, msg, sizeof msg - 1) < 0) _exit(3);
    _exit(3);
}

// Runs a shell command line in the background; the test goes on meanwhile.
inline pid_t robot(const std::string& cmd)
{
    pid_t pid;
    const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ)) return -1;
    return pid;
}

struct root_point {
    int x, y;
};

// Root position of a point inside a window.
inline root_point on_root(Window w, int x, int y)
{
    Window child;
    root_point p{};
    XTranslateCoordinates(gwx_app->disp, w, gwx_app->rwin, x, y, &p.x, &p.y, &child);
    return p;
}

inline root_point centre(Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, w, &a);
    return on_root(w, a.width / 2, a.height / 2);
}

inline std::string at(root_point p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

// The pixel of the screen at a root position.
inline unsigned long screen_pixel(int x, int y)
{
    XImage* im = XGetImage(gwx_app->disp, gwx_app->rwin, x, y, 1, 1, AllPlanes, ZPixmap);
    unsigned long px = XGetPixel(im, 0, 0);
    XDestroyImage(im);
    return px;
}

// Pixel of a window at (x, y) of its inside.
inline unsigned long window_pixel(Window w, int x, int y)
{
    root_point p = on_root(w, x, y);
    return screen_pixel(p.x, p.y);
}

class window_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGALRM, on_alarm);
        alarm(60);
        std::string name = display_name();
        ASSERT_FALSE(name.empty()) << "no display in " GWX_XVFB_DIR "/display";
        setenv("DISPLAY", name.c_str(), 1);
        ASSERT_NE(DUV_OpenLib(name.c_str(), 0x4061), nullptr);
    }
    void TearDown() override
    {
        for (MainWindow* m : opened) GWX_CloseMainWindow(m);
        DUV_CloseLib(1);
        alarm(0);
    }

    // Opens a fixed main window at (x, y) and waits until it is shown.
    void open(MainWindow* m, int x, int y, int w, int h, const char* name = "gwx test")
    {
        *m = MainWindow{};
        XSizeHints hints{};
        ASSERT_NE(GWX_OpenMainWindow(m, GWX_CalcPosition(x, y), w, h, &hints, name, "gwx", 1), 0u);
        opened.push_back(m);
        XEvent ev;
        ASSERT_TRUE(pump(m, [](const XEvent& e, int r) { return r == 1 && e.type == Expose; }, &ev));
    }

    // Runs the program's event loop until `done` says so for a poll's result and
    // event, or ten seconds have passed; the event that ended it is in *last.
    bool pump(MainWindow* m, const std::function<bool(const XEvent&, int)>& done, XEvent* last,
              int ms = 10000)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int sleep = 20;
        while (std::chrono::steady_clock::now() < end) {
            int r = GWX_AutoEvent(m, last, &sleep);
            if (done(*last, r)) return true;
            if (r == 0) GWX_Sleep(&sleep, 20, 100);
        }
        return false;
    }

    // Keeps the loop going while the robot works, until it has finished and
    // `until` holds; true when both happened and the robot succeeded.
    bool drive(MainWindow* m, const std::string& cmd, const std::function<bool()>& until = [] { return true; })
    {
        pid_t pid = robot(cmd);
        bool ended = false;
        int st = 0;
        XEvent ev;
        bool ok = pump(m, [&](const XEvent&, int) {
            if (!ended && waitpid(pid, &st, WNOHANG) == pid) ended = true;
            return ended && until();
        }, &ev);
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
        return ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    // Runs the loop, each event also to `handle`, until every event the server holds
    // for the program has been handled; a wait that gives up fails the test.
    bool handled(MainWindow* m, const std::function<void(const XEvent&, int)>& handle = nullptr, int ms = 20000)
    {
        XEvent ev;
        XSync(m->disp, False);
        const bool ok = pump(m, [&](const XEvent& e, int r) {
            if (handle) handle(e, r);
            return r == 0 && XPending(m->disp) == 0;
        }, &ev, ms);
        if (!ok) ADD_FAILURE() << "gave up after " << ms / 1000.0 << " s waiting for the window's events to be handled";
        return ok;
    }

    // Storage for main windows that outlives the test body, for TearDown to close.
    MainWindow* window()
    {
        windows.emplace_back();
        return &windows.back();
    }

    std::vector<MainWindow*> opened;
    std::list<MainWindow> windows;
};

}  // namespace xfix
