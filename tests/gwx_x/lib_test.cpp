// The library context on a real X server: colours, the default font, error
// handlers, window checks, and the loss of the library's own connection.
#include "xfix.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

namespace {

using xfix::window_test;

TEST_F(window_test, contextHoldsTheScreenColoursAndDefaultFont)
{
    EXPECT_EQ(gwx_app->sw, 1280);
    EXPECT_EQ(gwx_app->sh, 1024);
    EXPECT_EQ(gwx_app->vdepth, 24);
    EXPECT_EQ(gwx_app->local_colormap, 0);
    ASSERT_NE(gwx_app->gfs.f_struct, nullptr) << "courier bold 18 not loaded";
    EXPECT_GT(GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, "Mask"), 0);
    EXPECT_EQ(gwx_app->mw_list[0], nullptr);
    // Darkened antique white differs from the named one; the fallbacks were not needed.
    XColor named, exact;
    XAllocNamedColor(gwx_app->disp, gwx_app->cmap, "AntiqueWhite", &named, &exact);
    EXPECT_NE(gwx_app->antique, named.pixel);
    EXPECT_NE(gwx_app->antique, gwx_app->white);
    EXPECT_NE(gwx_app->orange, gwx_app->brown);
    EXPECT_NE(gwx_app->ivory, gwx_app->lgrey);
}

TEST_F(window_test, openingAgainForTheSameServerKeepsTheContext)
{
    Application* a = gwx_app;
    EXPECT_EQ(DUV_OpenLib(a->xserver, 0x4061), a);
}

// A program a window starts (an image viewer, the mask generator) gets none of the
// connections: they close on exec.
TEST_F(window_test, connectionsCloseOnExec)
{
    MainWindow* m = window();
    open(m, 10, 10, 100, 60);
    for (Display* d : {gwx_app->disp, m->disp})
        EXPECT_EQ(fcntl(ConnectionNumber(d), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
}

TEST_F(window_test, aMissingFontLeavesNoFontStructure)
{
    testing::internal::CaptureStderr();
    GfC g = GWX_CreateGfC_Ext(gwx_app->disp, "nosuchfamily", "bold", 18);
    GWX_Sync_Ext(gwx_app->disp);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.f_struct, nullptr);
    EXPECT_EQ(GWX_TextWidth_Ext(g.gc, g.f_struct, "text"), 0);
    EXPECT_NE(err.find("gwx_error_handler (v4.061) on display="), std::string::npos);
    XFreeGC(gwx_app->disp, g.gc);
}

// The server's complaints about the missing font go to the toolkit's handler,
// which lets the program go on.
TEST_F(window_test, aMissingDefaultFontDoesNotEndTheProgram)
{
    std::string name = gwx_app->xserver;
    DUV_CloseLib(1);
    setenv("GWXFONT", "nosuchfamily", 1);
    testing::internal::CaptureStderr();
    Application* a = DUV_OpenLib(name.c_str(), 0x4061);
    GWX_Sync_Ext(a->disp);
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("GWXFONT");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->gfs.f_struct, nullptr);
    EXPECT_NE(err.find("gwx_error_handler (v4.061)"), std::string::npos);
}

TEST_F(window_test, onlyTheFirstTenProtocolErrorsArePrinted)
{
    XErrorEvent ev{};
    ev.type = 0;
    ev.error_code = BadWindow;
    ev.request_code = 8;
    testing::internal::CaptureStderr();
    for (int i = 0; i < 12; i++) gwx_error_handler(gwx_app->disp, &ev);
    std::string err = testing::internal::GetCapturedStderr();
    int prints = 0;
    for (size_t p = 0; (p = err.find("gwx_error_handler (v4.061)", p)) != std::string::npos; p++) prints++;
    EXPECT_EQ(prints, 10);
    EXPECT_NE(err.find("\trequest_code=8\n\tminor_code=0\n\terror_text="), std::string::npos);
}

TEST_F(window_test, isWindowIsSilentAndPutsTheHandlerBack)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 120, 80);
    EXPECT_EQ(GWX_IsWindow(m.win), 1);
    EXPECT_EQ(GWX_IsMapped(m.win), 1);
    Window w = XCreateSimpleWindow(gwx_app->disp, gwx_app->rwin, 0, 0, 10, 10, 0, 0, 0);
    XDestroyWindow(gwx_app->disp, w);
    testing::internal::CaptureStderr();
    EXPECT_EQ(GWX_IsWindow(w), 0);
    EXPECT_EQ(GWX_IsMapped(w), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    XErrorHandler now = XSetErrorHandler(gwx_error_handler);
    EXPECT_EQ(now, gwx_error_handler);
}

TEST_F(window_test, closingTwiceDoesNothingTheSecondTime)
{
    MainWindow& m = *window();
    open(&m, 40, 40, 120, 80);
    EXPECT_EQ(gwx_app->mw_list[0], &m);
    GWX_CloseMainWindow(&m);
    EXPECT_EQ(m.disp, nullptr);
    EXPECT_EQ(gwx_app->mw_list[0], nullptr);
    GWX_CloseMainWindow(&m);
    EXPECT_EQ(m.disp, nullptr);
}

// Losing the library's own connection leaves nothing to go on with: the program
// ends, and with a failure status.
TEST_F(window_test, lossOfTheLibraryConnectionEndsTheProgramWithAFailure)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            char cmd[64];
            snprintf(cmd, sizeof cmd, "xkill -id 0x%lx >/dev/null 2>&1",
                     (unsigned long)XGContextFromGC(gwx_app->gfs.gc));
            if (system(cmd) != 0) _exit(5);
            GWX_Sync_Ext(gwx_app->disp);
            _exit(6);
        },
        testing::ExitedWithCode(1), "zavoru-v4.061: fatal error-condition on X-Display=");
}

#ifdef GWX_CHECKED_LOCK
TEST_F(window_test, lockingTwiceStopsInsteadOfHanging)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            GWX_Lock(0);
            GWX_Lock(0);
        },
        "GWX_Lock\\(\\): library mutex");
}
#endif

TEST_F(window_test, aTimedLockGivesUpOnAHeldMutex)
{
    GWX_Lock(0);
    EXPECT_EQ(GWX_Lock(-1), 0);
    EXPECT_EQ(GWX_Lock(60), 0);
    GWX_Unlock();
    EXPECT_EQ(GWX_Lock(60), 1);
    GWX_Unlock();
}

}  // namespace
