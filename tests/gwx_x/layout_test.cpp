// A window built from descriptor blocks: fields bound to variables, buttons and
// menus, driven through XTest by a robot while the test runs the program's loop.
#include "xfix.h"

#include "gwx/layout.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace xfix;

// Scale factors for the angle fields: radians per hour of right ascension (2π/24) and radians per
// degree.
const double HOUR = 0.2617993877991494, DEG = 0.017453292519943295;

// Shared with the callbacks, which get only the widget pointer; SetUp resets them, so each test
// starts with empty rings and zero counts.
wble* winlist;
bble* butlist;
mble* mnulist;
int returns, applies, view;

// Return in a field: numbers are read back into their variables, texts taken
// over, and the field shows its variable again.
void text_back(void* w)
{
    // Finds the field's block by its edit window in the ring and turns the typed text into the
    // bound variable by the block's type. FTEXT stores scale·(typed − offset): typing 45 in the
    // angle field (scale DEG, offset 90) gives DEG·(45 − 90) = −45°. DMS stores the decoded
    // sexagesimal value times scale: "10:30" gives 10.5·HOUR.
    EditWindow* e = (EditWindow*)w;
    winblock* b = BlockOfWin(winlist, e);
    if (!b) return;
    returns++;
    if (b->type == ITEXT) SetIntWindow(winlist, b, atoi(e->text));
    if (b->type == FTEXT) SetFloatWindow(winlist, b, b->scale * (atof(e->text) - b->offset));
    if (b->type == DMS) SetFloatWindow(winlist, b, pdecode(e->text) * b->scale);
    if (b->type == TEXT || b->type == DTEXT) TextScan(winlist);
}

// Flips a check button and copies its new state into the bound int, if the block has one. Extend
// starts at 1, so one click leaves it 0.
void toggle(void* w)
{
    Button* u = (Button*)w;
    butblock* b = BlockOfBut(butlist, u);
    u->status = !u->status;
    if (b && b->data) *b->data = u->status;
    GWX_ReleaseButton(u);
}

// Counts presses of the plain Apply button; releasing it lets it draw as up again.
void apply(void* w)
{
    applies++;
    GWX_ReleaseButton((Button*)w);
}

// Keeps the chosen entry's index: the first entry gives 0, the second 1.
void choose_view(void* w)
{
    Menu* u = (Menu*)w;
    view = u->sel;
    GWX_UpdateMenu(u);
}

// A window of five edit fields, three buttons and two menus, each described by a block that SetUp
// ties to the window and binds to one of the members below.
class layout_window : public window_test {
protected:
    MainWindow m;
    char name[9] = "";
    // The title field starts out pointing at this array; once a typed title is taken over, title
    // may point elsewhere, and TearDown frees it only then.
    char literal[8] = "Unnamed";
    char* title = literal;
    int order = 1, extend = 1;
    double angle = 0, ra = 0;

    winblock namefld{1, 2, 8, 6, "Name:", nullptr, TEXT, 1, 0, 1, nullptr, nullptr, Title, 0, text_back, nullptr};
    winblock titlefld{1, 10, 16, 6, "Title:", nullptr, DTEXT, 1, 0, 0, nullptr, nullptr, Title, 0, text_back, nullptr};
    winblock ordfld{150, 2, 1, 6, "Order:", nullptr, ITEXT, 1, 0, 2, nullptr, nullptr, Leftside, 0, text_back, nullptr};
    winblock angfld{150, 10, 4, 6, "Angle:", nullptr, FTEXT, DEG, 90, 1, nullptr, nullptr, Leftside, 0, text_back, nullptr};
    winblock rafld{1, 18, 9, 6, "R.A.", nullptr, DMS, HOUR, 0, 3, nullptr, nullptr, Title, 0, text_back, nullptr};
    butblock applyfld{1, 28, 2, 6, "Apply", nullptr, nullptr, nullptr, Leftside, 0, apply};
    butblock extfld{60, 28, 2, 6, "Extend", nullptr, nullptr, nullptr, Leftside, 0, toggle};
    butblock donefld{180, 28, 1, 6, "Done", nullptr, nullptr, nullptr, Rightside, 0, nullptr};
    mnublock viewfld{1, 38, 8, 6, "View", nullptr, M_APOP, nullptr, nullptr, Title, 0, choose_view, 0};
    mnublock filefld{100, 38, 8, 6, "File", nullptr, M_ADROP, nullptr, nullptr, Title, 0, nullptr, 0};
    bool done = false;

    // The window must be open before the blocks get their mwin, and angle and ra must be set
    // before their fields are made, because the fields show them at once (135.0 and 12:30:00.000).
    void SetUp() override
    {
        window_test::SetUp();
        Hunit = Vunit = 3.0;
        winlist = nullptr, butlist = nullptr, mnulist = nullptr;
        returns = applies = view = 0;
        open(&m, 60, 60, 560, 170, "layout test");
        for (winblock* b : {&namefld, &titlefld, &ordfld, &angfld, &rafld}) b->mwin = &m;
        for (butblock* b : {&applyfld, &extfld, &donefld}) b->mwin = &m;
        for (mnublock* b : {&viewfld, &filefld}) b->mwin = &m;
        angle = 45 * DEG;
        ra = 12.5 * HOUR;
        AutoEditWin(&winlist, &namefld, name);
        AutoEditWin(&winlist, &titlefld, &title);
        AutoEditWin(&winlist, &ordfld, &order);
        AutoEditWin(&winlist, &angfld, &angle);
        AutoEditWin(&winlist, &rafld, &ra);
        MakeButton(&butlist, &applyfld);
        MakeDButton(&butlist, &extfld, &extend, gwx_app->red);
        MakeMButton(&butlist, &donefld);
        MakeMenu(&mnulist, &viewfld);
        // The popup gets two entries, Mask (index 0) and Detector (index 1).
        static const IMenuEntry views[] = {{"", "Mask", 0, 0, 0}, {"", "Detector", 0, 0, 0}, {"", "", 0, 0, 0}};
        FillMenu(viewfld.mu, views, 0);
        viewfld.tcolor = gwx_app->blue;
        MakeMenu(&mnulist, &filefld);
        GWX_AddMenuEntry(filefld.mu, "Open", 0);
        // An Expose handled here draws labels and menus before any test looks at the window.
        GWX_SendExpose_Ext(m.disp, m.win);
        handle_pending();
    }

    void TearDown() override
    {
        // Frees the widget structures the Make calls left in the blocks, then the ring nodes.
        window_test::TearDown();
        for (winblock* b : {&namefld, &titlefld, &ordfld, &angfld, &rafld}) free(b->ew);
        for (butblock* b : {&applyfld, &extfld, &donefld}) free(b->bu);
        for (mnublock* b : {&viewfld, &filefld}) free(b->mu);
        if (title != literal) free(title);
        free_ring(winlist);
        free_ring(butlist);
        free_ring(mnulist);
    }

    // Each ring is circular through next; nodes are gathered before any is freed, because reading
    // p->next after free(p) is not allowed. A null ring frees nothing.
    template <class N>
    static void free_ring(N* ring)
    {
        std::vector<N*> nodes;
        for (N* p = ring; p; p = p->next == ring ? nullptr : p->next) nodes.push_back(p);
        for (N* p : nodes) free(p);
    }

    // The program's part of the loop: labels on Expose, the plain Done button.
    void handle(const XEvent& ev)
    {
        // Only the last Expose of a run (count 0) redraws, so a burst of exposed rectangles costs
        // one redraw.
        if (ev.type == Expose && ev.xexpose.count == 0) {
            redraw_windows(winlist);
            for (mnublock* b : {&viewfld, &filefld}) DrawMenu(b);
            GWX_UpdateButton(donefld.bu);
        }
        // Done has no callback; the program asks GWX_HandleButton and ends the loop only on its
        // answer 1.
        if (ev.type == ButtonPress && ev.xbutton.window == donefld.bu->win && GWX_HandleButton(donefld.bu) == 1)
            done = true;
    }

    // Runs the loop until the events the server holds for the window are handled.
    void handle_pending()
    {
        // Only events the dispatcher reports with 1 reach the program's handler.
        handled(&m, [this](const XEvent& e, int r) {
            if (r == 1) handle(e);
        });
    }

    // Serves the window while the robot works, until it has ended and `until` holds.
    bool serve(const std::string& cmd, const std::function<bool()>& until)
    {
        // The robot is polled without blocking inside the pump, so the window keeps answering the
        // robot's clicks and keys; the loop ends once the robot has exited and `until` holds, or
        // after the 30000 limit.
        pid_t pid = robot(cmd);
        bool ended = false;
        int st = 0;
        XEvent ev;
        bool ok = pump(&m, [&](const XEvent& e, int r) {
            if (r == 1) handle(e);
            if (!ended && waitpid(pid, &st, WNOHANG) == pid) ended = true;
            return ended && until();
        }, &ev, 30000);
        // A robot still running is killed and reaped, so the next test does not inherit it.
        if (!ended) {
            kill(pid, SIGKILL);
            waitpid(pid, &st, 0);
        }
        return ok && WIFEXITED(st) && WEXITSTATUS(st) == 0;
    }

    // Keys go to the field under the pointer: first some keys, then a text, then
    // perhaps Return.
    std::string type_into(const winblock& b, const std::string& text, bool enter, const std::string& keys = "")
    {
        // The text is single-quoted for the shell. Keys come first, so seven BackSpaces can erase
        // the seven characters of "Unnamed" before a new title is typed.
        std::string s = "xdotool mousemove " + at(centre(b.ew->win)) + " sleep 0.3 " + keys + " type --delay 60 '" +
                        text + "'; ";
        if (enter) s += "xdotool sleep 0.2 key Return; ";
        return s + "sleep 0.3; ";
    }
    std::string click(Window w) { return "xdotool mousemove " + at(centre(w)) + " sleep 0.3 click 1 sleep 0.3; "; }
};

// Compares a widget window's server geometry, relative to its parent, with where the layout code
// places its block.
void expect_at(Window w, const BlockPlace& p, const char* what)
{
    Window root;
    int x, y;
    unsigned int width, height, border, depth;
    ASSERT_TRUE(XGetGeometry(gwx_app->disp, w, &root, &x, &y, &width, &height, &border, &depth)) << what;
    EXPECT_EQ(x, p.x) << what;
    EXPECT_EQ(y, p.y) << what;
    EXPECT_EQ((int)width, p.w) << what;
    EXPECT_EQ((int)height, p.h) << what;
}

TEST_F(layout_window, widgetsStandWhereTheirBlocksSay)
{
    // Every widget must stand where the placement functions compute, and each field must show its
    // variable as formatted at creation.
    for (winblock* b : {&namefld, &titlefld, &ordfld, &angfld, &rafld}) expect_at(b->ew->win, gwx_EditPlace(b), b->label);
    expect_at(applyfld.bu->win, gwx_ButtonPlace(&applyfld, 0), "Apply");
    expect_at(extfld.bu->win, gwx_ButtonPlace(&extfld, 1), "Extend");
    expect_at(donefld.bu->win, gwx_ButtonPlace(&donefld, 0), "Done");
    int x, tl, w;
    AlignMenu(&viewfld, &x, &tl, &w);
    expect_at(viewfld.mu->win, BlockPlace{x, Yloc(38), w, 19, 0}, "View");
    EXPECT_EQ(donefld.laboff, -Xsize(18) - Xsize(21));

    EXPECT_STREQ(namefld.ew->text, "");
    EXPECT_STREQ(titlefld.ew->text, "Unnamed");
    EXPECT_STREQ(ordfld.ew->text, "1");
    EXPECT_STREQ(angfld.ew->text, "135.0");  // 90 + 45
    EXPECT_STREQ(rafld.ew->text, " 12:30:00.000");
    EXPECT_EQ(ordfld.ew->mode, 2 | 8 | 0x10);
    EXPECT_EQ(rafld.ew->mode, 2 | 0x10);
    EXPECT_EQ(extfld.bu->status, 1);

    // A check box shows its bound state as soon as it is made, before any Expose.
    int on = 1;
    // mwin is filled in directly here, since this block is made after SetUp.
    butblock extra{100, 28, 2, 6, "On", nullptr, nullptr, &m, Leftside, 0, nullptr};
    MakeDButton(nullptr, &extra, &on, gwx_app->red);
    XSync(m.disp, False);
    EXPECT_EQ(extra.data, &on);
    // The red mark at 12 pixels from the right edge shows the bound state was drawn without any
    // Expose.
    EXPECT_EQ(window_pixel(extra.bu->win, extra.bu->w - 12, 6), gwx_app->red);
    free(extra.bu);
}

TEST_F(layout_window, typedFieldsClicksAndChoicesReachTheVariables)
{
    // The menu drag below presses on View, moves down one row height and releases on the second
    // entry, so view must end as 1.
    const int row = viewfld.mu->h;
    const root_point v = centre(viewfld.mu->win);
    const std::string script =
        type_into(namefld, "M31", false) +
        type_into(titlefld, "Field A", false, "key BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace") +
        type_into(ordfld, "3", true) + type_into(angfld, "45", true) + type_into(rafld, "10:30", true) +
        click(applyfld.bu->win) + click(extfld.bu->win) + "xdotool mousemove " + at(v) +
        " sleep 0.3 mousedown 1 sleep 0.6 mousemove " + std::to_string(v.x) + " " + std::to_string(v.y + row) +
        " sleep 0.4 mouseup 1 sleep 0.4; " + click(donefld.bu->win) + "xdotool mousemove 5 5";
    ASSERT_TRUE(serve(script, [this] { return done; }));
    GWX_ReleaseButton(donefld.bu);
    GWX_SendExpose_Ext(m.disp, m.win);
    handle_pending();
    char cmd[96];
    snprintf(cmd, sizeof cmd, "import -window 0x%lx layout_window.png", (unsigned long)m.win);
    EXPECT_EQ(system(cmd), 0);

    // Only order, angle and R.A. were ended with Return, so three returns; name and title were
    // typed without one.
    EXPECT_EQ(returns, 3);
    EXPECT_EQ(order, 3);
    EXPECT_STREQ(ordfld.ew->text, " 3");
    EXPECT_NEAR(angle, -45 * DEG, 1e-12);
    EXPECT_STREQ(angfld.ew->text, "45.0");
    EXPECT_NEAR(ra, 10.5 * HOUR, 1e-12);
    EXPECT_STREQ(rafld.ew->text, " 10:30:00.000");
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(extend, 0);
    EXPECT_EQ(view, 1);

    // Texts typed without Return are taken over by a scan; the literal the title
    // pointed at is left alone.
    EXPECT_STREQ(name, "");
    // The first scan takes over the two typed texts and reports 1; the second finds nothing new
    // and reports 0.
    EXPECT_EQ(TextScan(winlist), 1);
    EXPECT_STREQ(name, "M31");
    EXPECT_STREQ(title, "Field A");
    EXPECT_STREQ(literal, "Unnamed");
    EXPECT_EQ(TextScan(winlist), 0);
}

TEST_F(layout_window, movedButtonsAndMenuLabelsFollowTheGrid)
{
    // Done is a Rightside button, so moving it to 150 puts its window at Xloc(150) − Xsize(21).
    donefld.xloc = 150;
    MoveButton(&donefld);
    XSync(m.disp, False);
    const BlockPlace p = gwx_ButtonPlace(&donefld, 0);
    EXPECT_EQ(p.x, Xloc(150) - Xsize(21));
    expect_at(donefld.bu->win, p, "Done moved");
    EXPECT_EQ(donefld.bu->x, p.x);

    // A button of another window is not moved by this block.
    butblock other = donefld;
    MainWindow& m2 = *window();
    open(&m2, 60, 300, 100, 60, "other");
    other.mwin = &m2;
    other.xloc = 100;
    MoveButton(&other);
    XSync(m.disp, False);
    expect_at(donefld.bu->win, p, "Done kept");

    // The popup's label colour is put back after its label is drawn.
    XGCValues before, after;
    // The GC's foreground is set to a known colour first, so the comparison shows DrawMenu put
    // back what it found.
    XSetForeground(m.disp, m.gfs.gc, gwx_app->black);
    XGetGCValues(m.disp, m.gfs.gc, GCForeground, &before);
    DrawMenu(&viewfld);
    XGetGCValues(m.disp, m.gfs.gc, GCForeground, &after);
    EXPECT_EQ(before.foreground, after.foreground);

    // Once the window is closed its blocks draw nothing (the sanitizer checks).
    GWX_CloseMainWindow(&m);
    redraw_windows(winlist);
    DrawMenu(&viewfld);
    DrawMenu(&filefld);
    draw_label(&m, 1, 1, "gone");
}

}  // namespace
