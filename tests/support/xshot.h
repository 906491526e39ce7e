// What the window tests of the programs share: the built program's exit status
// within a time, its top-level window found by name, screenshots of a window as
// 0xRRGGBB pixels saved as PNG artefacts, and the pointer and keyboard driven
// through XTest (xdotool) or synthetic key events.
#pragma once

#include "xfix.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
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

// None (no pixels) of a window that is not viewable, which has no image to give:
// the server is held between the look and the request, so that it cannot go.
inline shot take(Window w)
{
    Display* d = gwx_app->disp;
    XWindowAttributes a;
    shot s;
    XGrabServer(d);
    XImage* im = XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable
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

// Waits, on the window's own events, until it is viewable (mapped with every window
// above it); a window that never shows is left to the test's watchdog.
inline void wait_viewable(Window w)
{
    Display* d = gwx_app->disp;
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return;
    const long was = a.your_event_mask;
    XSelectInput(d, w, was | StructureNotifyMask | ExposureMask | VisibilityChangeMask);
    while (XGetWindowAttributes(d, w, &a) && a.map_state != IsViewable) {
        XEvent ev;
        XWindowEvent(d, w, StructureNotifyMask | ExposureMask | VisibilityChangeMask, &ev);
    }
    XSelectInput(d, w, was);
    XSync(d, False);
}

// Screenshots of a viewable window until `ready` holds for one, for as long as
// that takes on a busy machine (the test's watchdog ends a window that never does).
inline shot drawn(Window w, const std::function<bool(const shot&)>& ready)
{
    wait_viewable(w);
    for (;;) {
        shot s = take(w);
        if (!s.px.empty() && ready(s)) return s;
        gwx_msleep(50);
    }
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

// Pointer and keyboard actions through XTest, the first move relative to window w.
inline int robot_on(Window w, const std::string& acts)
{
    std::string cmd = "xdotool mousemove --window " + std::to_string(w) + " " + acts + " >/dev/null 2>&1";
    return system(cmd.c_str());
}

}  // namespace xfix
