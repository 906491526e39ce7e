// Screenshots of the window tests: a top-level window found by its name, its
// pixels as 0xRRGGBB, waits for a look, and PNG files saved as CI artefacts.
#pragma once

#include "xfix.h"

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "png.h"

namespace xfix {

// A top-level window of the given name, 0 when none shows within 20 s.
inline Window find_window(const char* name)
{
    Display* d = gwx_app->disp;
    for (int t = 0; t < 400; t++) {
        Window root, parent, *kids = nullptr;
        unsigned int n = 0;
        Window found = 0;
        if (XQueryTree(d, gwx_app->rwin, &root, &parent, &kids, &n)) {
            for (unsigned int i = 0; i < n && !found; i++) {
                char* title = nullptr;
                if (XFetchName(d, kids[i], &title) && title) {
                    if (std::string(title) == name) found = kids[i];
                    XFree(title);
                }
            }
            if (kids) XFree(kids);
        }
        if (found) return found;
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

inline shot take(Window w)
{
    Display* d = gwx_app->disp;
    XSync(d, False);
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    shot s;
    XImage* im = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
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

// Saves the screenshot as the PNG file dir/name (a CI artefact).
inline void save(const shot& s, const std::string& dir, const std::string& name)
{
    mkdir(dir.c_str(), 0755);
    std::vector<uint8_t> rgb;
    for (unsigned long p : s.px) rgb.insert(rgb.end(), {(uint8_t)(p >> 16), (uint8_t)(p >> 8), (uint8_t)p});
    EXPECT_TRUE(png::write(dir + "/" + name, s.w, s.h, rgb)) << name;
}

}  // namespace xfix
