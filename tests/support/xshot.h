// What the window tests of the programs share: the built program's exit status
// within a time, its top-level window found by name, screenshots of a window as
// 0xRRGGBB pixels saved as PNG artefacts, and the pointer and keyboard driven
// through XTest (xdotool) or synthetic key events.
#pragma once

#include "xfix.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "png.h"

namespace xfix {

// Exit status of the child within ms, -1 when it did not end (it is then killed).
inline int finish(pid_t pid, int ms)
{
    int st = 0;
    for (int t = 0; t < ms; t += 50) {
        if (waitpid(pid, &st, WNOHANG) == pid) return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        gwx_msleep(50);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &st, 0);
    return -1;
}

// Exit status of the child once it has ended (-1 when not normally).
inline int finish(pid_t pid)
{
    int st = 0;
    if (waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The child of parent with the given name, 0 for none.
inline Window named_child(Display* d, Window parent, const char* name)
{
    Window root, up, *kids = nullptr, found = 0;
    unsigned int n = 0;
    if (!XQueryTree(d, parent, &root, &up, &kids, &n)) return 0;
    for (unsigned int i = 0; i < n && !found; i++) {
        char* title = nullptr;
        if (XFetchName(d, kids[i], &title) && title) {
            if (std::string(title) == name) found = kids[i];
            XFree(title);
        }
    }
    if (kids) XFree(kids);
    return found;
}

// A top-level window of the given name on the library's display, 0 when none
// shows within ms.
inline Window find_window(const char* name, int ms = 20000)
{
    for (int t = 0; t < ms; t += 50) {
        if (Window found = named_child(gwx_app->disp, gwx_app->rwin, name)) return found;
        gwx_msleep(50);
    }
    return 0;
}

// The window's pixels as 0xRRGGBB.
struct shot {
    int w = 0, h = 0;
    std::vector<unsigned long> px;
    unsigned long at(int x, int y) const { return px[(size_t)y * w + x]; }
    // The colour within +-1 pixel of (x, y).
    bool near(int x, int y, unsigned long c) const
    {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                if (at(x + dx, y + dy) == c) return true;
        return false;
    }
    int count(unsigned long c) const
    {
        int n = 0;
        for (unsigned long p : px) n += p == c;
        return n;
    }
};

// None (no pixels) of a window that is not viewable or not wholly on the screen,
// which has no image to give (the server answers BadMatch): the server is held
// between the look and the request, so that it cannot go.
inline shot take(Window w)
{
    Display* d = gwx_app->disp;
    XWindowAttributes a;
    shot s;
    XGrabServer(d);
    auto on_screen = [&] {
        int x, y;
        Window child;
        return XTranslateCoordinates(d, w, gwx_app->rwin, 0, 0, &x, &y, &child) && x >= 0 && y >= 0 &&
               x + a.width <= gwx_app->sw && y + a.height <= gwx_app->sh;
    };
    XImage* im = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable && on_screen()
                     ? XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap)
                     : nullptr;
    XUngrabServer(d);
    XSync(d, False);
    if (!im) return s;
    s.w = a.width;
    s.h = a.height;
    for (int y = 0; y < s.h; y++)
        for (int x = 0; x < s.w; x++) s.px.push_back(XGetPixel(im, x, y) & 0xFFFFFF);
    XDestroyImage(im);
    return s;
}

// Takes screenshots until `ready` holds for one (5 s at most).
inline shot wait_for(Window w, const std::function<bool(const shot&)>& ready)
{
    shot s;
    for (int t = 0; t < 100; t++) {
        s = take(w);
        if (!s.px.empty() && ready(s)) break;
        gwx_msleep(50);
    }
    return s;
}

// How long a wait for the program or the server lasts before the test gives up: long
// enough for a machine busy with other builds, well inside the test's watchdog.
constexpr int PATIENCE = 20000;  // ms

// Polls `done` every 50 ms until it holds, ms at most; a wait that gives up fails
// the test, saying what it waited for.
inline bool wait_until(const std::string& what, const std::function<bool()>& done, int ms = PATIENCE)
{
    for (int t = 0;; t += 50) {
        if (done()) return true;
        if (t >= ms) break;
        gwx_msleep(50);
    }
    ADD_FAILURE() << "gave up after " << ms / 1000.0 << " s waiting for " << what;
    return false;
}

inline std::string window_name(Window w)
{
    char id[32];
    snprintf(id, sizeof id, "window 0x%lx", (unsigned long)w);
    return id;
}

// Waits until the window is viewable (mapped with every window above it).
inline bool wait_viewable(Window w, int ms = PATIENCE)
{
    return wait_until(window_name(w) + " to be viewable", [&] {
        XWindowAttributes a;
        return XGetWindowAttributes(gwx_app->disp, w, &a) && a.map_state == IsViewable;
    }, ms);
}

// Screenshots of a viewable window until `ready` holds for one; `what` names what
// is awaited. The last screenshot taken when the wait gives up.
inline shot drawn(Window w, const std::function<bool(const shot&)>& ready, const std::string& what = "the drawing awaited",
                  int ms = PATIENCE)
{
    shot s;
    if (!wait_viewable(w, ms)) return s;
    wait_until(window_name(w) + " to show " + what, [&] {
        s = take(w);
        return !s.px.empty() && ready(s);
    }, ms);
    return s;
}

// A screenshot once the window has stopped changing: two taken 200 ms apart are
// the same (5 s at most), so a redraw in progress is not what is kept.
inline shot settled(Window w)
{
    shot s = take(w);
    for (int t = 0; t < 25; t++) {
        gwx_msleep(200);
        shot next = take(w);
        if (next.w == s.w && next.h == s.h && next.px == s.px) break;
        s = std::move(next);
    }
    return s;
}

// Saves a screenshot as dir/name (PNG), making dir.
inline void save(const shot& s, const std::string& dir, const std::string& name)
{
    mkdir(dir.c_str(), 0755);
    std::vector<uint8_t> rgb;
    for (unsigned long p : s.px) rgb.insert(rgb.end(), {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p});
    EXPECT_TRUE(png::write(dir + "/" + name, s.w, s.h, rgb)) << name;
}

inline void press_key(Window w, KeySym k)
{
    Display* d = gwx_app->disp;
    XEvent ev{};
    ev.xkey.type = KeyPress;
    ev.xkey.display = d;
    ev.xkey.window = w;
    ev.xkey.root = gwx_app->rwin;
    ev.xkey.same_screen = True;
    ev.xkey.keycode = XKeysymToKeycode(d, k);
    XSendEvent(d, w, True, KeyPressMask, &ev);
    XSync(d, False);
}

// Whether keys typed now reach window w: the focus is on it or inside it, or follows
// the pointer, which is inside it, shown (a window found by name may not be yet).
inline bool has_keyboard(Window w)
{
    Display* d = gwx_app->disp;
    Window focus = None;
    int revert;
    XGetInputFocus(d, &focus, &revert);
    if (focus == PointerRoot) {
        Window root, child;
        int rx, ry, x, y;
        unsigned int mask;
        XWindowAttributes a;
        return XQueryPointer(d, w, &root, &child, &rx, &ry, &x, &y, &mask) && XGetWindowAttributes(d, w, &a) &&
               a.map_state == IsViewable && x >= 0 && y >= 0 && x < a.width && y < a.height;
    }
    for (Window at = focus; at != None && at != gwx_app->rwin;) {
        if (at == w) return true;
        Window root, up, *kids = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, at, &root, &up, &kids, &n)) return false;
        if (kids) XFree(kids);
        at = up;
    }
    return false;
}

// The pointer moved to a place "x y" of window w, and the keyboard there: a window
// manager moves the focus when it gets to it, and keys typed before go elsewhere.
inline bool keyboard_at(Window w, const std::string& place)
{
    const std::string cmd = "xdotool mousemove --window " + std::to_string(w) + " " + place + " >/dev/null 2>&1";
    return system(cmd.c_str()) == 0 && wait_until("the keyboard to reach " + window_name(w), [&] { return has_keyboard(w); });
}

// Whether xdotool actions press keys.
inline bool presses_keys(const std::string& acts)
{
    std::istringstream in(acts);
    std::string word;
    while (in >> word)
        if (word == "key" || word == "type" || word == "keydown") return true;
    return false;
}

// Pointer and keyboard actions through XTest (xdotool), the first move, to "x y",
// relative to window w; actions that press keys wait for the keyboard there first.
inline int robot_on(Window w, const std::string& acts)
{
    if (presses_keys(acts)) {
        std::istringstream in(acts);
        std::string x, y;
        in >> x >> y;
        if (!keyboard_at(w, x + " " + y)) return -1;
    }
    std::string cmd = "xdotool mousemove --window " + std::to_string(w) + " " + acts + " >/dev/null 2>&1";
    return system(cmd.c_str());
}

}  // namespace xfix
