// What the designer's window tests share: the built plenor started on the private
// display, where the window's blocks are at -f 18 (from the window's own tables),
// the robot's actions on its menus, and what the window and its files show.
#pragma once

#include "wmfix.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designer.h"
#include "kvtest.h"

namespace xfix {

// PATH with dir first, for the designer to find its generator there.
inline std::string path_with(const std::string& dir) { return dir + ":" + getenv("PATH"); }
// The folder of the built korvath.
inline std::string korvath_dir() { return std::filesystem::path(KORVATH_BIN).parent_path().string(); }

// Pixels of a text in the library's font, as the toolkit's boxes measure it.
inline int font_width(const char* s) { return GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, s); }

// Whether window w lies wholly on the screen.
inline bool wholly_on_screen(Window w)
{
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, w, &a);
    const root_point p = on_root(w, 0, 0);
    return p.x >= 0 && p.y >= 0 && p.x + a.width <= gwx_app->sw && p.y + a.height <= gwx_app->sh;
}

inline const char TITLE[] = "ZudiZezu Darodazuz -- Ver. 4.70.32";
constexpr unsigned long RED = 0xFF0000, BLACK = 0, GREEN = 0x00FF00;
constexpr int ROW = 19;  // pixels of a menu row at -f 18

inline pid_t start(const kvdir& dir, const std::vector<std::string>& args, const edits& env = {},
                   const std::string& prog = PLENOR_BIN, const input& in = std::nullopt)
{
    edits e = {{"DISPLAY", display_name()}};
    e.insert(e.end(), env.begin(), env.end());
    return kvstart(args, dir, in, e, prog);
}

// Ends a program a failed test left running, so that its window cannot stand in
// for the next test's.
struct reaper {
    pid_t pid;
    ~reaper()
    {
        if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Where the window's blocks are at -f 18, from its own tables.
struct layout {
    layout()
    {
        reset_dwindow();
        gridscale g = grid_scale(18);
        Hunit = g.Hunit;
        Vunit = g.Vunit;
    }
    static std::string centre(int x, int y, int w, int h) { return at({x + w / 2, y + h / 2}); }
    std::string of(fieldid f) const
    {
        BlockPlace p = gwx_EditPlace(&dw.fld[f]);
        return centre(p.x, p.y, p.w, p.h);
    }
    std::string of(buttonid b) const
    {
        BlockPlace p = gwx_ButtonPlace(&dw.but[b], 0);
        return centre(p.x, p.y, p.w, p.h);
    }
    std::string of(menuid m, int down = 0) const
    {
        int x, tl, w;
        AlignMenu(&dw.mnu[m], &x, &tl, &w);
        return centre(x, Yloc(dw.mnu[m].yloc) + down * ROW, w, ROW);
    }
};

// Presses on a popup menu showing entry `from` and releases on entry `to`.
inline std::string pick(Window w, const layout& l, menuid m, int from, int to)
{
    std::string id = std::to_string(w);
    // The loop may sleep 200 ms before it sees the press and opens the list.
    return l.of(m) + " sleep 0.2 mousedown 1 sleep 0.4 mousemove --window " + id + " " + l.of(m, to - from) +
           " sleep 0.25 mouseup 1 sleep 0.3 mousemove --window " + id + " ";
}

// Entry r of a drop-down menu (File, Options), whose list drops below its button.
inline std::string drop_entry(Window w, const layout& l, menuid m, int r)
{
    return l.of(m) + " sleep 0.3 mousedown 1 sleep 0.4 mousemove --window " + std::to_string(w) + " " +
           l.of(m, r + 1) + " sleep 0.4 mouseup 1";
}

// Brings window w over the others (the sky window opens over the designer's menus).
inline int raise_window(Window w) { return system(("xdotool windowraise " + std::to_string(w)).c_str()); }

// Joins two actions on window w.
inline std::string then(Window w) { return " sleep 0.3 mousemove --window " + std::to_string(w) + " "; }

inline std::string file_entry(Window w, const layout& l, int r) { return drop_entry(w, l, iqfield, r); }

// Entry r of a drop-down menu chosen as the program answers, however late: the
// press, then, once the program has put up the menu's list (an override-redirect
// window mapped on the root), the move to the entry and the release. A release
// that came before the list would close the menu unchosen.
inline bool choose(Window w, const layout& l, menuid m, int r)
{
    Display* d = gwx_app->disp;
    XWindowAttributes a;
    XGetWindowAttributes(d, gwx_app->rwin, &a);
    XSelectInput(d, gwx_app->rwin, a.your_event_mask | SubstructureNotifyMask);
    XSync(d, False);
    const bool pressed = robot_on(w, l.of(m) + " mousedown 1") == 0;
    XEvent ev{};
    const bool listed = pressed && wait_until("the menu's list to show", [&] {
        while (XCheckWindowEvent(d, gwx_app->rwin, SubstructureNotifyMask, &ev))
            if (ev.type == MapNotify && ev.xmap.override_redirect) return true;
        return false;
    });
    XSelectInput(d, gwx_app->rwin, a.your_event_mask);
    XSync(d, False);
    return listed && robot_on(w, l.of(m, r + 1) + " mouseup 1") == 0;
}

enum { SAVE = 0, SAVE_AS = 1, SAVEXIT = 3, QUIT_NOSAV = 4, EXIT = 5 };

// Inside the bar of no date, clear of the axis (y 221) and the meridian tick (x 340).
constexpr int BAR_X = 345, BAR_Y = 230;
inline bool bar_drawn(const shot& s) { return s.at(BAR_X, BAR_Y) == GREEN || s.at(BAR_X, BAR_Y) == RED; }

// The designer's window once it has drawn its bar; 0 when none shows.
inline Window drawn_window()
{
    const Window w = find_window(TITLE);
    if (w) wait_for(w, bar_drawn);
    return w;
}

// The designer's window, managed by the window manager, once it has drawn its bar.
inline Window managed_window()
{
    const Window w = find_managed(TITLE);
    if (w) wait_for(w, bar_drawn);
    return w;
}

// The built plenor started (as start does) until its window (found by `shown`) has
// drawn its bar; w is 0 when no window showed. A run the test leaves is ended.
struct designer_run {
    pid_t pid;
    reaper guard;
    Window w;
    designer_run(const kvdir& dir, const std::vector<std::string>& args, const edits& env = {},
                 const std::string& prog = PLENOR_BIN, const input& in = std::nullopt,
                 Window (*shown)() = drawn_window)
        : pid(start(dir, args, env, prog, in)), guard{pid}, w(shown())
    {
    }
};

// The same under a window manager.
struct managed_run : designer_run {
    managed_run(const kvdir& dir, const std::vector<std::string>& args, const edits& env = {})
        : designer_run(dir, args, env, PLENOR_BIN, std::nullopt, managed_window)
    {
    }
};

// A click of the left button at a place of a window.
inline std::string click(const std::string& place) { return place + " sleep 0.2 click 1"; }

// Whether the box is shown with its widgets: the toolkit maps a box, sizes it and
// only then puts them in, so a box that shows them has its final size too.
inline bool shows_widgets(Window box)
{
    Display* d = gwx_app->disp;
    XWindowAttributes a;
    Window root, up, *kids = nullptr;
    unsigned int n = 0;
    if (!XGetWindowAttributes(d, box, &a) || a.map_state != IsViewable || !XQueryTree(d, box, &root, &up, &kids, &n))
        return false;
    bool shown = n > 0;
    for (unsigned int i = 0; i < n && shown; ++i) shown = XGetWindowAttributes(d, kids[i], &a) && a.map_state == IsViewable;
    if (kids) XFree(kids);
    return shown;
}

// The box of that title once it shows its widgets (ms at most for it to come); 0
// when it does not. Keys and clicks sent to it before would reach no widget.
inline Window shown_box(const char* title, int ms = PATIENCE)
{
    const Window box = find_window(title, ms);
    const std::string what = std::string("the box \"") + title + "\" to show its widgets";
    return box && wait_until(what, [&] { return shows_widgets(box); }) ? box : 0;
}

// Does acts on window w and waits for the box of that title to show its widgets; 0
// when it does not.
inline Window box_after(Window w, const std::string& acts, const char* title)
{
    return robot_on(w, acts) == 0 ? shown_box(title) : 0;
}

inline bool has_line(const std::vector<std::string>& v, const std::string& l)
{
    for (const std::string& x : v)
        if (x == l) return true;
    return false;
}

// Waits (10 s at most) until the file at path holds text.
inline bool file_holds(const std::string& path, const std::string& text)
{
    for (int t = 0; t < 200; ++t) {
        if (slurp(path).find(text) != std::string::npos) return true;
        gwx_msleep(50);
    }
    return false;
}

// Types a new observer into the window's field, an edit that is not saved yet.
inline void edit_observer(Window w, const layout& l)
{
    for (const std::string& act : {l.of(observer) + " sleep 0.3 key Escape", l.of(observer) + " type --delay 40 Tester",
                                   l.of(observer) + " key Return"})
        ASSERT_EQ(robot_on(w, act), 0) << act;
}

// The window's DestroyNotify, seen by the test's own connection; the next file's
// window may take the same id.
struct end_watch {
    Window w;
    explicit end_watch(Window win) : w(win)
    {
        XSelectInput(gwx_app->disp, w, StructureNotifyMask);
        XSync(gwx_app->disp, False);
    }
    bool ended(int ms = 10000) const
    {
        XEvent ev;
        for (int t = 0; t < ms; t += 50) {
            if (XCheckTypedWindowEvent(gwx_app->disp, w, DestroyNotify, &ev)) return true;
            gwx_msleep(50);
        }
        return false;
    }
};

// A click at a place of a box's button row (the buttons of alert and message boxes
// stand from 36 to 14 pixels above the box's bottom, y 54 to 76 in a box of one
// line): at this fraction of its width.
inline std::string box_click(Window box, double across)
{
    XWindowAttributes a;
    XGetWindowAttributes(gwx_app->disp, box, &a);
    return std::to_string(static_cast<int>(a.width * across)) + " " + std::to_string(a.height - 25) +
           " sleep 0.2 click 1";
}
inline std::string alert_ok(Window box) { return box_click(box, 0.25); }
inline std::string alert_cancel(Window box) { return box_click(box, 0.75); }
inline std::string message_ok(Window box) { return box_click(box, 0.5); }

// Answers the box of that title, managed by the window manager, once it shows, with
// the click `answer` makes of it, and waits until it has gone; false when no box
// came.
inline bool answer_box(const char* title, const std::function<std::string(Window)>& answer)
{
    const Window box = find_managed(title, 10000);
    if (!box) return false;
    wait_viewable(box);
    end_watch gone(box);
    return robot_on(box, answer(box)) == 0 && gone.ended();
}

// The window is still there with its edits: File, Exit asks "Auto Save" again, and
// its cancel leaves without saving, as the astronomer chooses.
inline void leave_unsaved(Window w, const layout& l)
{
    ASSERT_EQ(robot_on(w, file_entry(w, l, EXIT)), 0) << "the window is gone";
    ASSERT_TRUE(answer_box("Auto Save", alert_cancel)) << "the edits are no longer marked";
}

// The first line of a file that begins with key, "" for none.
inline std::string line_with(const std::string& path, const std::string& key)
{
    for (const std::string& l : lines_of(path))
        if (l.rfind(key, 0) == 0) return l;
    return "";
}

// Hours of the first sexagesimal field after key in that line.
inline double hours_after(const std::string& line, const std::string& key)
{
    int h = 0, m = 0;
    double s = 0;
    if (sscanf(line.c_str() + key.size(), " %d:%d:%lf", &h, &m, &s) != 3) return -1;
    return h + m / 60.0 + s / 3600;
}

inline const char LOCATOR[] = "IFU Mode Locator";

// Where the locator's Dec. field is: as its window lays it out at -f 18.
inline std::string locator_dec()
{
    winblock b{};
    b.xloc = 1;
    b.yloc = 15;
    b.width = 10;
    b.dp = 2;
    b.height = 6;
    snprintf(b.label, sizeof b.label, "Dec.");
    b.type = DMS;
    b.align = Title;
    const BlockPlace p = gwx_EditPlace(&b);
    return layout::centre(p.x, p.y, p.w, p.h);
}

// An observation in IFU mode, its locator shown over the designer's window; args
// before the file's name (none by default), env as start takes it.
struct ifu_run {
    kvdir dir;
    twm wm{dir.path};
    std::unique_ptr<managed_run> run;
    Window w = 0, locator = 0;
    explicit ifu_run(std::vector<std::string> args = {}, const edits& env = {},
                     const std::function<void(const kvdir&)>& prepare = nullptr)
    {
        spill(dir.at("ifu01.obs"), sample("voran01", {{"IFU", "IFU  1"}, {"FILENAME", "FILENAME  ifu01"}}));
        if (prepare) prepare(dir);
        args.push_back("ifu01");
        run = std::make_unique<managed_run>(dir, args, env);
        w = run->w;
        locator = find_managed(LOCATOR, 10000);
        if (locator) wait_viewable(locator);
    }
    std::string file() const { return dir.at("ifu01.obs"); }
    // The window manager's close of the locator, and the locator gone.
    bool put_away() const
    {
        end_watch gone(locator);
        return wm_close(locator) == 0 && gone.ended();
    }
};

}  // namespace xfix
