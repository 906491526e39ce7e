// What the designer's and the sky window's code asks of the toolkit beyond the
// plain widgets: boxes of their own, dropping a window whose connection died,
// moving widgets, a highlighted button that stays clickable, the window title,
// and the Xlib painter.
#include "xfix.h"

#include "gwx/paint.h"

#include <X11/Xatom.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "kvtest.h"
#include "wmfix.h"

namespace {

using namespace xfix;

int clicked;
void count_click(void*) { clicked++; }

// Where a child window sits in its parent.
root_point place(Display* d, Window w)
{
    Window root;
    int x = 0, y = 0;
    unsigned int ww, wh, bw, depth;
    XGetGeometry(d, w, &root, &x, &y, &ww, &wh, &bw, &depth);
    return root_point{x, y};
}

// A box of two buttons; "Plain" ends it, a Shift-click on it counts as button 2.
BoxPlan two_buttons(const gwx_Measure&)
{
    BoxPlan p{240, 80, {BoxItem{10, 20, 0, 0, "Choose"}}, {}, {}, {}};
    p.buttons = {BoxItem{20, 40, 80, 22, "Plain"}, BoxItem{140, 40, 80, 22, "Other"}};
    return p;
}

// A window manager's close (twm's f.delete) reaches the program as a request that
// the dispatcher hands back; the window and its connection stay.
TEST_F(window_test, aWindowManagersCloseIsARequestHandedBack)
{
    kvdir dir;
    twm wm(dir.path);
    MainWindow* m = window();
    MainWindow* other = window();
    open(m, 100, 100, 200, 120, "closed by twm");
    open(other, 400, 100, 200, 120, "left open");
    ASSERT_NE(find_managed("closed by twm"), 0u);
    ASSERT_TRUE(keyboard_at(m->win, "20 20"));
    const pid_t pid = robot("xdotool mousemove --window " + std::to_string(m->win) + " 20 20 sleep 0.3 key F9");
    XEvent ev;
    const bool got = pump(m, [](const XEvent& e, int r) { return r == 1 && e.type == ClientMessage; }, &ev);
    int st = 0;
    waitpid(pid, &st, 0);
    ASSERT_TRUE(got) << "no request came";
    EXPECT_EQ(GWX_IsCloseRequest(m, &ev), 1);
    EXPECT_EQ(GWX_IsCloseRequest(other, &ev), 0) << "another window's";
    XEvent note = ev;
    note.xclient.message_type = XInternAtom(gwx_app->disp, "_NET_WM_PING", False);
    EXPECT_EQ(GWX_IsCloseRequest(m, &note), 0) << "another message";
    EXPECT_TRUE(GWX_IsWindow(m->win));
    EXPECT_FALSE(gwx_IsDead(m->disp));
}

TEST_F(window_test, aBoxOfTheProgramsOwnIgnoresShiftedClicksWhenAsked)
{
    const std::string find = "for i in $(seq 100); do id=$(xdotool search --onlyvisible --name '^Own box$' | head -1);"
                             " [ -n \"$id\" ] && break; sleep 0.1; done; [ -n \"$id\" ] || exit 7; sleep 0.5; ";
    const pid_t pid = robot(find + "xdotool mousemove --window $id 60 51 sleep 0.3 keydown shift click 1 keyup shift "
                                   "sleep 0.5 click 1");
    GWX_Box b{50, 1, 1, {}, {}, {}, {}};
    ASSERT_EQ(GWX_OpenBox(&b, two_buttons, "Own box", "Own"), 1);
    int asked = 0;
    const int k = GWX_RunBox(&b, [&](int i) { return ++asked, i == 0; }, 0);
    GWX_CloseBox(&b);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    EXPECT_EQ(k, 0);
    EXPECT_EQ(asked, 1);  // the shifted click never reached `ends`
    EXPECT_EQ(b.m.disp, nullptr);
}

// A window with widgets and a font of its own loses its connection: dropping it
// asks nothing of the server, frees its lists and leaves the other window working.
TEST_F(window_test, aWindowWhoseConnectionDiedIsDroppedQuietly)
{
    MainWindow& keep = *window();
    MainWindow& doomed = *window();
    open(&keep, 40, 40, 200, 120, "keep");
    open(&doomed, 300, 40, 200, 120, "doomed");
    GWX_CreateGfC(&doomed, "courier", "medium", 12);
    Button b;
    Menu u;
    GWX_CreateAutoButton(&doomed, &b, 10, 10, 80, 22, "Go", count_click);
    GWX_CreateAutoDrop(&doomed, &u, 10, 40, 80, 22, "Menu", nullptr);
    char cmd[64];
    snprintf(cmd, sizeof cmd, "xkill -id 0x%lx >/dev/null", (unsigned long)doomed.win);
    ASSERT_EQ(system(cmd), 0);
    XEvent ev;
    ASSERT_TRUE(pump(&doomed, [](const XEvent& e, int r) { return r == 1 && e.type == GWX_DEAD; }, &ev));

    testing::internal::CaptureStderr();
    GWX_DropMainWindow(&doomed);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(doomed.disp, nullptr);
    EXPECT_EQ(doomed.gfs.gc, nullptr);
    EXPECT_EQ(doomed.blist.olist, nullptr);
    EXPECT_EQ(doomed.mlist.nlist, 0);
    EXPECT_EQ(gwx_app->mw_list[0], &keep);
    EXPECT_EQ(gwx_app->mw_list[1], nullptr);
    GWX_DropMainWindow(&doomed);
    GWX_CloseMainWindow(&doomed);

    GWX_SendExpose_Ext(keep.disp, keep.win);
    ASSERT_TRUE(pump(&keep, [](const XEvent& e, int r) { return r == 1 && e.type == Expose; }, &ev));
}

TEST_F(window_test, buttonsAndMenusMoveAfterCreation)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 400, 120);
    Button b;
    Menu u;
    GWX_CreateButton(&m, &b, 10, 10, 80, 22, "ReCenter");
    GWX_CreatePopupMenu(&m, &u, 10, 40, 80, 22);
    GWX_MoveButton(&b, 250, 12);
    GWX_MoveMenu(&u, 300, 70);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(b.x, 250);
    EXPECT_EQ(u.y, 70);
    root_point pb = place(m.disp, b.win), pu = place(m.disp, u.win);
    EXPECT_EQ(pb.x, 250);
    EXPECT_EQ(pb.y, 12);
    EXPECT_EQ(pu.x, 300);
    EXPECT_EQ(pu.y, 70);
}

// The yellow look is a background, not the busy state: a click still goes through.
TEST_F(window_test, aHighlightedButtonIsYellowAndStillClickable)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 300, 100);
    Button b;
    clicked = 0;
    GWX_CreateAutoButton(&m, &b, 20, 20, 100, 26, "ReCenter", count_click);
    GWX_HighlightButton(&b, 1);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(b.flag, 0);
    EXPECT_EQ(window_pixel(b.win, 6, 4), gwx_app->yellow);
    ASSERT_TRUE(drive(&m, "xdotool mousemove " + at(centre(b.win)) + " sleep 0.2 click 1", [] { return clicked > 0; }));
    EXPECT_EQ(clicked, 1);
    GWX_ReleaseButton(&b);
    GWX_HighlightButton(&b, 0);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(b.win, 6, 4), gwx_app->antique);
}

std::string wm_name(Window w)
{
    char* name = nullptr;
    std::string s;
    if (XFetchName(gwx_app->disp, w, &name) && name) s = name;
    if (name) XFree(name);
    return s;
}

TEST_F(window_test, theRecordHoldsTheOneCopyOfTheTitle)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 200, 100, "First title");
    EXPECT_STREQ(m.name, "First title");
    GWX_SetMainWindowName(&m, "Second title");
    EXPECT_STREQ(m.name, "Second title");
    // The name is read on another connection: the window's own must have been handled.
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(wm_name(m.win), "Second title");
    XSizeHints hints{};
    hints.flags = PMinSize;
    hints.min_width = 100;
    hints.min_height = 50;
    GWX_SetMainWindowProperties(&m, nullptr, "icon", &hints);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(wm_name(m.win), "Second title");
    const std::string long_title(80, 't');
    GWX_SetMainWindowName(&m, long_title.c_str());
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(wm_name(m.win), long_title.substr(0, 63));
}

// Coordinates beyond X's 16 bits are held at the limit: a rectangle 65,536 pixels
// to the right does not wrap round onto the window.
TEST_F(window_test, theXPainterDrawsInStandardColoursAndNeverWraps)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 200, 100);
    {
        GWX_XPainter p(m.disp, m.win);
        p.clear();
        p.colour(GWX_RED);
        p.fill_rectangle(10, 10, 20, 20);
        p.colour(GWX_BLUE);
        p.disc(100, 50, 8);
        p.fill_rectangle(65536 + 150, 10, 20, 20);
        p.dashed(1);
        p.line(0, 90, 199, 90);
        p.dashed(0);
        p.font("courier", "medium", 12);
        EXPECT_GT(p.text_width("abc"), 0);
    }
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(m.win, 15, 15), gwx_app->red);
    EXPECT_EQ(window_pixel(m.win, 100, 50), gwx_app->blue);
    EXPECT_EQ(window_pixel(m.win, 160, 20), gwx_app->grey);
}

}  // namespace
