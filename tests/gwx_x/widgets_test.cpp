// A window with buttons, edit windows and menus, driven through XTest by a robot
// process (xdotool) while the test runs the program's event loop.
#include "xfix.h"

#include <X11/keysym.h>

#include <cstring>
#include <sstream>

#include "scratchdir.h"

namespace {

using namespace xfix;

int clicks, entries, choices;
void* last_widget;
void count_click(void* w) { clicks++, last_widget = w; }
void count_entry(void* w) { entries++, last_widget = w; }
void count_choice(void* w) { choices++, last_widget = w; }

class widgets : public window_test {
protected:
    MainWindow m;
    Button press, check, up, label40;
    EditWindow field, number;
    Menu file, view;

    void SetUp() override
    {
        window_test::SetUp();
        clicks = entries = choices = 0;
        last_widget = nullptr;
        open(&m, 100, 100, 420, 200);
        GWX_CreateAutoButton(&m, &press, 10, 10, 100, 26, "Press", count_click);
        GWX_CreateDButton(&m, &check, 120, 10, 120, 26, "Check", gwx_app->red);
        check.status = 1;
        GWX_CreateSButton(&m, &up, 250, 10, 26, 26, GWX_UP_TRI);
        GWX_CreateButton(&m, &label40, 10, 160, 400, 26, "0123456789012345678901234567890123456789");
        GWX_CreateAutoEdit(&m, &field, 10, 50, 200, 26, "", 0, count_entry);
        GWX_CreateAutoEdit(&m, &number, 220, 50, 120, 26, "12.5", 2 | 8, count_entry);
        GWX_CreateAutoDrop(&m, &file, 10, 90, 100, 26, "File", count_choice);
        for (auto [text, flag] : {std::pair{"Open", 0}, {"Save", 0x80}, {"", 256}, {"Disabled", 0x10}, {"Exit", 0}})
            GWX_AddMenuEntry(&file, text, flag);
        GWX_CreateAutoPopup(&m, &view, 120, 90, 120, 26, count_choice);
        for (const char* text : {"Mask", "Detector", "Sky", "Slits", "Gaps"}) GWX_AddMenuEntry(&view, text, 0);
        view.sel = 2;
        // The program draws its plain widgets; the dispatcher the auto ones on Expose.
        GWX_UpdateButton(&check);
        GWX_UpdateButton(&up);
        GWX_UpdateButton(&label40);
        GWX_SendExpose_Ext(m.disp, m.win);
        handled(&m);
    }

    // Hands one event to the dispatcher as if the server had sent it to w.
    int route(XEvent ev, Window w, long mask)
    {
        handled(&m);
        ev.xany.window = w;
        XSendEvent(gwx_app->disp, w, False, mask, &ev);
        XSync(gwx_app->disp, False);
        GWX_Sync_Ext(m.disp);
        int sleep = 100;
        XEvent got;
        int r = GWX_AutoEvent(&m, &got, &sleep);
        EXPECT_EQ(got.type, ev.type) << "the event was not taken";
        EXPECT_EQ(sleep, 20);
        return r;
    }

    // Presses a mouse button in the middle of a menu and waits until its list is
    // up: one more unnamed child of the root.
    std::string open_list(Window menu, int button = 1)
    {
        const std::string lists = "$(xwininfo -root -children | grep -c 'has no name')";
        return "n0=" + lists + "; xdotool mousemove " + at(centre(menu)) +
               " sleep 0.2 mousedown " + std::to_string(button) + "; for i in $(seq 100); do [ " + lists +
               " -gt $n0 ] && break; sleep 0.05; done; xdotool sleep 0.2 ";
    }

    // A drag over a menu's list to a root position, then the release.
    std::string choose(Window menu, root_point to)
    {
        return open_list(menu) + "mousemove " + at(to) + " sleep 0.3 mouseup 1";
    }

    // A drag from the middle of a window to a root position, then the release.
    std::string drag(Window from, root_point to)
    {
        return "xdotool mousemove " + at(centre(from)) + " sleep 0.3 mousedown 1 sleep 0.4 mousemove " +
               at(to) + " sleep 0.4 mouseup 1";
    }
};

unsigned long black() { return gwx_app->black; }

TEST_F(widgets, drawsItsWidgetsAndSavesAScreenshot)
{
    EXPECT_STREQ(label40.text, "0123456789012345678901234567890");
    EXPECT_EQ(window_pixel(press.win, press.w - 1, press.h - 1), black());  // bevel
    EXPECT_EQ(window_pixel(press.win, 3, 3), gwx_app->antique);
    EXPECT_EQ(window_pixel(check.win, 102, 10), gwx_app->red);  // inside the box, between the diagonals
    EXPECT_EQ(window_pixel(field.win, 3, 3), gwx_app->beige);
    EXPECT_EQ(window_pixel(file.win, 3, 3), gwx_app->beige);
    EXPECT_EQ(window_pixel(m.win, 5, 5), gwx_app->grey);
    char cmd[160];
    snprintf(cmd, sizeof cmd, "import -window 0x%lx gwx_window.png", (unsigned long)m.win);
    EXPECT_EQ(system(cmd), 0);
}

TEST_F(widgets, aClickOnAnAutoButtonRunsItsCallback)
{
    ASSERT_TRUE(drive(&m, "xdotool mousemove " + at(centre(press.win)) +
                              " sleep 0.3 mousedown 1 sleep 0.3 mouseup 1",
                      [] { return clicks > 0; }));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(last_widget, &press);
    // The button keeps its pressed look until the program has done its work.
    EXPECT_EQ(press.flag, 1);
    EXPECT_EQ(window_pixel(press.win, 3, 3), gwx_app->lgrey);
    GWX_ReleaseButton(&press);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(press.win, 3, 3), gwx_app->antique);
}

TEST_F(widgets, leavingTheButtonBeforeTheReleaseCancelsTheClick)
{
    ASSERT_TRUE(drive(&m, drag(press.win, on_root(m.win, 300, 120))));
    handled(&m);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(press.flag, 0);
    EXPECT_EQ(window_pixel(press.win, press.w - 1, press.h - 1), black());
}

TEST_F(widgets, textTypedIntoAFieldLandsInItAndReturnCompletesIt)
{
    ASSERT_TRUE(drive(&m,
                      "xdotool mousemove " + at(centre(field.win)) +
                          " sleep 0.3 type --delay 60 'M 31' && xdotool key Tab ctrl+j ctrl+a && "
                          "xdotool type --delay 60 x && xdotool key Left Left BackSpace Return",
                      [] { return entries > 0; }));
    EXPECT_STREQ(field.text, "M 1x");
    EXPECT_STREQ(field.buf, "M 1x");
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(last_widget, &field);
    // The pointer is inside: green border and the I-beam shown.
    EXPECT_EQ(field.show_cursor, 1);
    EXPECT_EQ(window_pixel(field.win, -1, 5), gwx_app->green);
}

TEST_F(widgets, aBufferedFieldEditsInRedUntilReturn)
{
    ASSERT_TRUE(drive(&m, "xdotool mousemove " + at(centre(number.win)) + " sleep 0.3 type --delay 60 e7",
                      [this] { return number.flag == 64; }));
    handled(&m);
    EXPECT_STREQ(number.text, "12.5");
    EXPECT_STREQ(number.buf, "7");
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(number.win, number.w - 3, 3), gwx_app->red);
    ASSERT_TRUE(drive(&m, "xdotool key Return", [] { return entries > 0; }));
    EXPECT_STREQ(number.text, "7");
    EXPECT_EQ(number.flag, 0);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(number.win, number.w - 3, 3), gwx_app->beige);
}

TEST_F(widgets, aDropDownChoiceIsReported)
{
    // Rows lie below the button, one button height each: "Exit" is row 4.
    root_point row4 = on_root(file.win, 20, file.h + 1 + 4 * file.h + file.h / 2);
    ASSERT_TRUE(drive(&m, choose(file.win, row4), [] { return choices > 0; }));
    EXPECT_EQ(file.sel, 4);
    EXPECT_EQ(last_widget, &file);
}

// An auto menu opens for any mouse button, follows the pointer while that button
// is held, and takes its choice from a click of button 1.
TEST_F(widgets, aMenuOpenedWithTheRightButtonChoosesOnButtonOne)
{
    root_point row1 = on_root(file.win, 20, file.h + 1 + 1 * file.h + file.h / 2);
    ASSERT_TRUE(drive(&m, open_list(file.win, 3) + "mousemove " + at(row1) + " sleep 0.3 click 1 sleep 0.2 mouseup 3",
                      [] { return choices > 0; }));
    EXPECT_EQ(file.sel, 1);
}

TEST_F(widgets, releasesOverADisabledRowOrOutsideChooseNothing)
{
    root_point row3 = on_root(file.win, 20, file.h + 1 + 3 * file.h + file.h / 2);
    ASSERT_TRUE(drive(&m, choose(file.win, row3)));
    ASSERT_TRUE(drive(&m, choose(file.win, on_root(m.win, 380, 20))));
    handled(&m);
    EXPECT_EQ(choices, 0);
    EXPECT_EQ(file.sel, 0);
}

TEST_F(widgets, aQuickClickOnADropDownChoosesNothing)
{
    ASSERT_TRUE(drive(&m, "xdotool mousemove " + at(centre(file.win)) + " sleep 0.3 click 1"));
    handled(&m);
    EXPECT_EQ(choices, 0);
}

// A drag that ended before the program looked (a busy machine): the press, the
// moves and the release wait queued, and the list, once up, takes the row where
// the button came up. Rows of the drop-down lie below it; the popup's current
// entry (2) opens over its button.
TEST_F(widgets, aDragThatEndedBeforeTheListOpenedChoosesWhereItEnded)
{
    struct late {
        Menu* menu;
        int y;  // of the release, from the menu's top
        int chosen;
    };
    for (const late& c : {late{&file, file.h + 1 + 4 * file.h + file.h / 2, 4}, late{&view, -2 * view.h + view.h / 2, 0}}) {
        choices = 0;
        int st = 0;
        ASSERT_EQ(waitpid(robot(drag(c.menu->win, on_root(c.menu->win, 20, c.y))), &st, 0) > 0 && st == 0, true);
        XEvent ev;
        EXPECT_TRUE(pump(&m, [](const XEvent&, int) { return choices > 0; }, &ev)) << c.chosen;
        EXPECT_EQ(c.menu->sel, c.chosen);
    }
}

// Events of the program's other windows wait while a menu is open.
TEST_F(widgets, anOpenMenuLeavesOtherEventsQueued)
{
    handled(&m);
    XEvent msg{};
    msg.xclient.type = ClientMessage;
    msg.xclient.window = m.win;
    msg.xclient.format = 32;
    msg.xclient.message_type = XInternAtom(gwx_app->disp, "GWX_TEST", False);
    XSendEvent(gwx_app->disp, m.win, False, 0, &msg);
    XSync(gwx_app->disp, False);
    GWX_Sync_Ext(m.disp);
    root_point row4 = on_root(file.win, 20, file.h + 1 + 4 * file.h + file.h / 2);
    pid_t pid = robot("xdotool sleep 0.5 mousemove " + at(row4) + " sleep 0.3 mousedown 1 sleep 0.2 mouseup 1");
    EXPECT_EQ(GWX_HandleMenu(&file), 4);
    waitpid(pid, nullptr, 0);
    XEvent ev;
    EXPECT_TRUE(XCheckTypedEvent(m.disp, ClientMessage, &ev));
}

// Another client holds the pointer: the list cannot grab it and closes at once.
TEST_F(widgets, aMenuWhosePointerGrabFailsClosesAtOnce)
{
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(XGrabPointer(other, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                           GrabModeAsync, None, None, CurrentTime),
              GrabSuccess);
    XSync(other, False);
    EXPECT_EQ(GWX_HandleMenu(&file), -1);
    XCloseDisplay(other);
}

// The popup's list opens with the current entry over the button: sel 2 with rows
// of 20 puts its top 40 above the button, 5 rows and 2 pixels high.
TEST_F(widgets, aPopupListOpensOverItsButton)
{
    view.h = 20;
    int rx, ry;
    GWX_GetRootPos(view.win, &rx, &ry);
    scratchdir out;
    const std::string lists = out.path("lists.txt");
    ASSERT_TRUE(drive(&m, open_list(view.win) + "; xwininfo -root -children > '" + lists + "'; xdotool mouseup 1",
                      [] { return choices > 0; }));
    EXPECT_EQ(view.sel, 2);  // released where it opened
    // xwininfo lists each child as "... (has no name): ()  WxH+X+Y  +X+Y".
    std::string found;
    for (const std::string& line : lines_of(lists)) {
        size_t p = line.find("):");
        if (line.find("has no name") == std::string::npos || p == std::string::npos) continue;
        std::istringstream in(line.substr(p + 2));
        std::string word, geometry;
        while (in >> word)
            if (word.find('x') != std::string::npos) geometry = word;
        int w, h, x, y;
        if (sscanf(geometry.c_str(), "%dx%d+%d+%d", &w, &h, &x, &y) == 4 && h == 102) found = geometry;
    }
    EXPECT_EQ(found, "120x102+" + std::to_string(rx) + "+" + std::to_string(ry - 40));
}

TEST_F(widgets, theDispatcherRoutesEventsToTheirWidgets)
{
    XEvent ev{};
    ev.xbutton.type = ButtonPress;
    ev.xbutton.button = Button3;
    EXPECT_EQ(route(ev, press.win, ButtonPressMask), 1) << "right press on an auto button";
    ev.xbutton.button = Button1;
    EXPECT_EQ(route(ev, field.win, ButtonPressMask), 1) << "press on an auto edit window";
    ev.xbutton.type = ButtonRelease;
    EXPECT_EQ(route(ev, file.win, ButtonReleaseMask), 0) << "release on a menu";
    EXPECT_EQ(route(ev, press.win, ButtonReleaseMask), 1) << "release on a button";

    XEvent key{};
    key.xkey.type = KeyPress;
    key.xkey.keycode = XKeysymToKeycode(gwx_app->disp, XK_Shift_L);
    EXPECT_EQ(route(key, field.win, KeyPressMask), 0) << "a key that changes nothing";
    GWX_SelectInput(&m, ExposureMask | KeyPressMask);
    EXPECT_EQ(route(key, m.win, KeyPressMask), 1) << "a key on no widget";

    XEvent cross{};
    cross.xcrossing.type = EnterNotify;
    EXPECT_EQ(route(cross, press.win, EnterWindowMask), 0) << "crossing a button";

    XEvent msg{};
    msg.xclient.type = ClientMessage;
    msg.xclient.format = 32;
    msg.xclient.message_type = XInternAtom(gwx_app->disp, "GWX_TEST", False);
    EXPECT_EQ(route(msg, m.win, 0), 1) << "a client message is taken and handed back";

    XEvent mapping{};
    mapping.xmapping.type = MappingNotify;
    mapping.xmapping.request = MappingKeyboard;
    mapping.xmapping.first_keycode = 38;
    mapping.xmapping.count = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(route(mapping, m.win, 0), 1) << "a keyboard mapping change is taken and handed back";
    EXPECT_NE(testing::internal::GetCapturedStderr().find("XRefreshKeyboardMapping on display="), std::string::npos);
    EXPECT_EQ(clicks + entries + choices, 0);
}

// Only the last Expose of a series redraws the widgets.
TEST_F(widgets, exposeOfTheMainWindowRedrawsTheWidgetsOnTheLastOfASeries)
{
    const int bx = press.w - 1, by = press.h - 1;
    XClearWindow(gwx_app->disp, press.win);
    XSync(gwx_app->disp, False);
    ASSERT_EQ(window_pixel(press.win, bx, by), gwx_app->antique);
    XEvent ev{};
    ev.xexpose.type = Expose;
    ev.xexpose.count = 2;
    EXPECT_EQ(route(ev, m.win, ExposureMask), 1);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(press.win, bx, by), gwx_app->antique);
    ev.xexpose.count = 0;
    EXPECT_EQ(route(ev, m.win, ExposureMask), 1);
    GWX_Sync_Ext(m.disp);
    EXPECT_EQ(window_pixel(press.win, bx, by), black());
}

TEST_F(widgets, disabledAndBusyButtonsAnswerAtOnce)
{
    GWX_DisableButton(&press, 16);
    EXPECT_EQ(GWX_HandleButton(&press), 16);
    GWX_EnableButton(&press);
    EXPECT_EQ(press.flag, 0);
    press.flag = 2;
    EXPECT_EQ(GWX_HandleButton(&press), 2);
    press.flag = 4 | 8;
    GWX_EnableButton(&press);
    EXPECT_EQ(press.flag, 0);
}

// A press whose release never reaches the button (here: no mouse button is down
// at all) ends the tracking instead of waiting for the next click.
TEST_F(widgets, aClickWithoutAReleaseEndsAsACancelledClick)
{
    handled(&m);
    EXPECT_EQ(GWX_HandleButton(&press), 0);
    EXPECT_EQ(press.flag, 0);
}

TEST_F(widgets, anUnknownButtonFlagIsReported)
{
    press.flag = 3;
    testing::internal::CaptureStderr();
    GWX_UpdateButton(&press);
    char want[64];
    snprintf(want, sizeof want, "WARNING: unknown flag in Button=%d\n", (int)press.win);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), want);
}

}  // namespace
