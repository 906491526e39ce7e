// A main window whose connection is killed: the dispatcher reports the event type
// GWX_DEAD for it and the program goes on with its other windows.
#include "xfix.h"

#include <cstdio>
#include <cstdlib>

namespace {

using namespace xfix;

TEST_F(window_test, aKilledWindowConnectionIsReportedAndTheProgramGoesOn)
{
    MainWindow& keep = *window();
    MainWindow& doomed = *window();
    open(&keep, 40, 40, 200, 120, "keep");
    open(&doomed, 300, 40, 200, 120, "doomed");
    Display* lost = doomed.disp;
    char cmd[64];
    snprintf(cmd, sizeof cmd, "xkill -id 0x%lx >/dev/null", (unsigned long)doomed.win);
    ASSERT_EQ(system(cmd), 0);

    XEvent ev;
    ASSERT_TRUE(pump(&doomed, [](const XEvent& e, int r) { return r == 1 && e.type == GWX_DEAD; }, &ev));
    EXPECT_EQ(ev.xany.display, lost);
    EXPECT_EQ(ev.xany.window, doomed.win);
    EXPECT_TRUE(gwx_IsDead(lost));
    // Every further poll says the same, and the waits end too.
    int sleep = 20;
    EXPECT_EQ(GWX_AutoEvent(&doomed, &ev, &sleep), 1);
    EXPECT_EQ(ev.type, GWX_DEAD);
    EXPECT_EQ(GWX_WaitEvent(&doomed, &ev, 20), 0);
    EXPECT_EQ(ev.type, GWX_DEAD);
    GWX_CloseMainWindow(&doomed);
    EXPECT_EQ(doomed.disp, nullptr);
    EXPECT_EQ(gwx_app->mw_list[0], &keep);
    EXPECT_EQ(gwx_app->mw_list[1], nullptr);

    // The other window and the library connection still work.
    EXPECT_EQ(GWX_IsWindow(keep.win), 1);
    GWX_SendExpose_Ext(keep.disp, keep.win);
    ASSERT_TRUE(pump(&keep, [](const XEvent& e, int r) { return r == 1 && e.type == Expose; }, &ev));
    EXPECT_EQ(ev.xexpose.window, keep.win);
}

// A modal wait on a window that is gone ends instead of waiting for good.
TEST_F(window_test, aWaitOnADestroyedWindowEnds)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 200, 120);
    Window w = XCreateSimpleWindow(m.disp, m.win, 0, 0, 20, 20, 0, 0, 0);
    XDestroyWindow(m.disp, w);
    XEvent ev;
    testing::internal::CaptureStderr();
    EXPECT_EQ(GWX_WaitWindowEvent(&m, w, ButtonReleaseMask, 50, &ev), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(ev.type, GWX_DEAD);
    EXPECT_EQ(ev.xany.window, w);
}

}  // namespace
