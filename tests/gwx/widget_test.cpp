// Draw plans of buttons, edit windows and menus, and the menu's list geometry,
// on records without a connection.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/duv.h"

#include <cstring>

namespace {

// Builds a zeroed Button in which only the geometry, flag, mode, symbol and status are set, so
// every other field is zero.
Button button(int w, int h, int flag, int mode, int symbol = 0, int status = 0)
{
    Button b{};
    b.w = w, b.h = h, b.flag = flag, b.mode = mode, b.symbol = symbol, b.status = status;
    return b;
}

// A segment matches only with the same endpoints in the same order, so a line drawn the other way
// round counts as missing.
bool has(const ButtonPlan& p, int x1, int y1, int x2, int y2)
{
    for (int i = 0; i < p.nseg; i++)
        if (p.seg[i].x1 == x1 && p.seg[i].y1 == y1 && p.seg[i].x2 == x2 && p.seg[i].y2 == y2) return true;
    return false;
}

// A mode-0 button with GWX_DOT becomes a check box: a 9-pixel box at (82,5) near the right edge,
// with the label left-aligned at x 5 on baseline 15. Unchecked, only the four bevel lines are
// planned; status 1 adds the fill and the two diagonals of the cross.
TEST(ButtonPlan, checkBoxOf100x20)
{
    Button b = button(100, 20, 0, 0, GWX_DOT);
    ButtonPlan p = gwx_ButtonPlan(&b, 0);
    EXPECT_TRUE(p.box);
    EXPECT_EQ(p.bx, 82);
    EXPECT_EQ(p.by, 5);
    EXPECT_EQ(p.bs, 9);
    EXPECT_EQ(p.lx, 5);
    EXPECT_EQ(p.ly, 15);
    EXPECT_FALSE(p.fill);
    EXPECT_EQ(p.nseg, 4);  // the bevel only

    b.status = 1;
    p = gwx_ButtonPlan(&b, 0);
    EXPECT_TRUE(p.fill);
    EXPECT_TRUE(has(p, 82, 5, 90, 13));
    EXPECT_TRUE(has(p, 91, 5, 82, 14));
}

// Mode 0x20 centres the label. One pixel more of label width shifts the start one pixel left,
// because the odd leftover is halved with integer division.
TEST(ButtonPlan, centredLabel)
{
    Button b = button(100, 20, 0, 0x20);
    EXPECT_EQ(gwx_ButtonPlan(&b, 40).lx, 29);
    EXPECT_EQ(gwx_ButtonPlan(&b, 41).lx, 28);
}

// Flag bit 1 moves the shadow. On a 60x24 button that is up, the lines run along the bottom (y 23,
// 22) and the right side (x 59, 58). When it is pressed, they run along the top and left from the
// origin, and the right-edge line disappears.
TEST(ButtonPlan, bevelShadowFollowsThePressedBit)
{
    Button up = button(60, 24, 0, 0x20), down = button(60, 24, 1, 0x20);
    ButtonPlan u = gwx_ButtonPlan(&up, 0), d = gwx_ButtonPlan(&down, 0);
    EXPECT_TRUE(has(u, 1, 23, 59, 23) && has(u, 59, 1, 59, 24) && has(u, 2, 22, 58, 22) && has(u, 58, 2, 58, 24));
    EXPECT_TRUE(has(d, 0, 0, 58, 0) && has(d, 0, 0, 0, 22) && has(d, 1, 1, 57, 1) && has(d, 1, 1, 1, 21));
    EXPECT_FALSE(has(d, 59, 1, 59, 24));
}

// Each arrow is planned as three sides inside a 20x20 button, with the apex or base centred at 9
// and the extremes at 3 and 15. Together with the four bevel lines, that makes seven segments.
TEST(ButtonPlan, symbolTriangles)
{
    struct row {
        int symbol, x0, y0, x1, y1, x2, y2;
    } rows[] = {
        {GWX_UP_TRI, 9, 3, 3, 15, 15, 15},
        {GWX_DN_TRI, 9, 15, 3, 3, 15, 3},
        {GWX_RT_TRI, 15, 9, 3, 15, 3, 3},
        {GWX_LT_TRI, 3, 9, 15, 3, 15, 15},
    };
    for (const auto& r : rows) {
        Button b = button(20, 20, 0, 0, r.symbol);
        ButtonPlan p = gwx_ButtonPlan(&b, 0);
        EXPECT_EQ(p.nseg, 7) << r.symbol;
        EXPECT_TRUE(has(p, r.x0, r.y0, r.x1, r.y1) && has(p, r.x1, r.y1, r.x2, r.y2) &&
                    has(p, r.x2, r.y2, r.x0, r.y0))
            << r.symbol;
    }
}

// The flag chooses the label and background colours. Combinations not in the table, such as 3 and
// 0x11, give known 0, and their colours are not checked.
TEST(ButtonPlan, lookByFlag)
{
    struct row {
        int flag, known, label, back;
    } rows[] = {
        {0, 1, GWX_R_FG, GWX_R_BG},
        {1, 1, GWX_R_BG, GWX_R_LGREY},
        {2, 1, GWX_R_FG, GWX_R_YELLOW},
        {16, 1, GWX_R_FG, GWX_R_LGREY},
        {4, 1, GWX_R_FG, GWX_R_BG},
        {4 | 8, 1, GWX_R_RED, GWX_R_BG},
        {0x20, 1, GWX_R_FG, GWX_R_BG},
        {0x20 | 8, 1, GWX_R_BG, GWX_R_GREY},
        {3, 0, 0, 0},
        {0x11, 0, 0, 0},
    };
    for (const auto& r : rows) {
        Button b = button(80, 20, r.flag, 0x20);
        ButtonPlan p = gwx_ButtonPlan(&b, 10);
        EXPECT_EQ(p.known, r.known) << r.flag;
        if (!r.known) continue;
        EXPECT_EQ(p.label, r.label) << r.flag;
        EXPECT_EQ(p.back, r.back) << r.flag;
    }
}

// ---- Edit windows

struct key {
    // A character code, or 0 for keys that are named by their key name instead.
    int c;
    const char* name;
};
// Return, Escape, BackSpace and Delete as control codes, with no name.
const key RET{13, nullptr}, ESC{27, nullptr}, BS{8, nullptr}, DEL{127, nullptr};
const key LEFT{0, "Left"}, RIGHT{0, "Right"}, SHIFT{0, "Shift_L"};
// Converts through unsigned char so that a character with the high bit set does not become
// negative.
key ch(char c) { return key{(unsigned char)c, nullptr}; }

struct edit_case {
    const char* what;
    const char* text;
    int mode;
    std::vector<key> keys;
    const char* want_text;
    const char* want_buf;
    // The state expected after the last key: cursor, flag, and the return value of that last call.
    int want_cpos, want_flag, want_ret;
};

TEST(EditKey, sequences)
{
    // Mode bit 2 sends typing to buf, and flag 64 marks an edit that is still open. Bit 8 lets
    // only numeric characters through.
    const int BUF = 2, NUM = 8;
    // Traced cases: in the numeric filter, 'e' and 'x' are refused and "-1.5" is kept with the
    // cursor at 4. A buffered Escape leaves both text and buf alone but puts the cursor back at
    // the text's end, 4. A direct Return copies the text into buf and returns 1.
    const edit_case cases[] = {
        {"buffered typing edits the buffer", "12.5", BUF, {ch('7')}, "12.5", "7", 1, 64, 0},
        {"Return commits", "12.5", BUF, {ch('7'), RET}, "7", "7", 1, 0, 1},
        {"Escape abandons", "12.5", BUF, {ch('7'), ESC}, "12.5", "7", 4, 0, 0},
        {"BackSpace starts an empty edit", "12.5", BUF, {BS}, "12.5", "", 0, 64, 0},
        {"Return on an idle buffered field", "12.5", BUF, {RET}, "12.5", "", 4, 0, 1},
        {"arrows need an edit in progress", "12.5", BUF, {LEFT, LEFT}, "12.5", "", 4, 0, 0},
        {"arrows in the buffer", "", BUF, {ch('a'), ch('b'), LEFT, ch('X')}, "", "aXb", 2, 64, 0},
        {"numeric filter", "", NUM, {ch('e'), ch('-'), ch('1'), ch('.'), ch('5'), ch('x')}, "-1.5", "", 4, 0, 0},
        {"numeric buffered", "3", NUM | BUF, {ch('e'), ch('4')}, "3", "4", 1, 64, 0},
        {"direct insert at the cursor", "ab", 0, {LEFT, ch('X')}, "aXb", "", 2, 0, 0},
        {"Left stops at the start", "ab", 0, {LEFT, LEFT, LEFT}, "ab", "", 0, 0, 0},
        {"Right stops at the end", "ab", 0, {RIGHT}, "ab", "", 2, 0, 0},
        {"other keys without a character", "ab", 0, {SHIFT}, "ab", "", 2, 0, 0},
        {"BackSpace and Delete", "abc", 0, {BS, LEFT, DEL}, "b", "", 0, 0, 0},
        {"BackSpace at the start", "abc", 0, {LEFT, LEFT, LEFT, BS}, "abc", "", 0, 0, 0},
        {"direct Return keeps a copy", "abc", 0, {RET}, "abc", "abc", 3, 0, 1},
        {"direct Escape empties", "abc", 0, {ESC}, "", "", 0, 0, 0},
        {"control characters are refused", "ab", 0, {ch('\t'), ch('\n'), ch(1), ch(31)}, "ab", "", 2, 0, 0},
        {"control characters in a buffered field", "ab", BUF, {ch('\n')}, "ab", "", 2, 0, 0},
    };
    // Each case starts from a zeroed window with the cursor at the end of its text. Without keys,
    // ret stays -1.
    for (const auto& c : cases) {
        EditWindow e{};
        e.mode = c.mode;
        gwx_copy(e.text, sizeof e.text, c.text);
        e.cpos = (int)strlen(e.text);
        int ret = -1;
        for (const key& k : c.keys) ret = gwx_EditKey(&e, k.c, k.name);
        EXPECT_STREQ(e.text, c.want_text) << c.what;
        EXPECT_STREQ(e.buf, c.want_buf) << c.what;
        EXPECT_EQ(e.cpos, c.want_cpos) << c.what;
        EXPECT_EQ(e.flag, c.want_flag) << c.what;
        EXPECT_EQ(ret, c.want_ret) << c.what;
    }
}

// The text holds 127 characters plus its terminator, so a 128th is dropped and the cursor stays
// put.
TEST(EditKey, the128thCharacterIsIgnored)
{
    EditWindow e{};
    std::string full(127, 'x');
    gwx_copy(e.text, sizeof e.text, full.c_str());
    e.cpos = 127;
    gwx_EditKey(&e, 'y', nullptr);
    EXPECT_EQ(std::string(e.text), full);
    EXPECT_EQ(e.cpos, 127);
}

// What a full field refuses is counted, so that a caller can tell a cut text from
// a whole one; the count is forgotten once the string is empty again.
TEST(EditKey, refusedCharactersAreCountedUntilTheStringIsEmpty)
{
    const std::string full(127, 'x');
    EditWindow e{};
    gwx_copy(e.text, sizeof e.text, full.c_str());
    e.cpos = 127;
    gwx_EditKey(&e, 'y', nullptr);
    gwx_EditKey(&e, 'z', nullptr);
    EXPECT_EQ(e.lost, 2);
    // BackSpace makes room and 'y' fills it again, but the count of lost characters is kept until
    // the string becomes empty.
    gwx_EditKey(&e, 8, nullptr);
    gwx_EditKey(&e, 'y', nullptr);
    EXPECT_EQ(e.lost, 2) << "still the text that was cut";
    gwx_EditKey(&e, 27, nullptr);
    EXPECT_EQ(e.lost, 0) << "Escape emptied it";

    EditWindow b{};
    b.mode = 2;
    // Of 130 characters typed into the buffer, 127 fit and 3 are counted as lost. Return then
    // commits the 127 characters to the text.
    for (int i = 0; i < 130; ++i) gwx_EditKey(&b, 'q', nullptr);
    EXPECT_EQ(b.lost, 3);
    gwx_EditKey(&b, 13, nullptr);
    EXPECT_EQ(std::string(b.text), std::string(127, 'q'));
    gwx_EditKey(&b, 'r', nullptr);
    EXPECT_EQ(b.lost, 0) << "a new edit of the buffer starts empty";
}

// A program wrote a shorter text without resetting the field.
TEST(EditKey, aStaleCursorIsHeldInsideTheText)
{
    EditWindow e{};
    gwx_copy(e.text, sizeof e.text, "ab");
    // A cursor of 90 past a two-character text is held at 2 before inserting, so 'c' lands at the
    // end.
    e.cpos = 90;
    gwx_EditKey(&e, 'c', nullptr);
    EXPECT_STREQ(e.text, "abc");
    EXPECT_EQ(e.cpos, 3);
}

TEST(EditScroll, theEndStaysVisible)
{
    // Every character is 9 pixels wide. The visible width is 60 - 10 = 50, and the 180-pixel text
    // scrolls until its last 5 characters (45 px) fit. Starting at 14 would need 54 px. The value
    // cur is the cursor counted from first.
    auto mono = [](const char*, int n) { return 9 * n; };
    const char* s = "abcdefghijklmnopqrst";  // 20 characters, 180 pixels
    EditView v = gwx_EditScroll(s, 20, 0, 60 - 20 / 2, mono);
    EXPECT_EQ(v.first, 15);
    EXPECT_EQ(v.cur, 5);
    EXPECT_LE(mono(s + v.first, 20 - v.first), 50);

    // With the cursor at 2, the start moves back to it, so the cursor sits at the left edge and
    // cur is 0.
    v = gwx_EditScroll(s, 2, 0, 50, mono);  // the cursor pulls the start back
    EXPECT_EQ(v.first, 2);
    EXPECT_EQ(v.cur, 0);

    v = gwx_EditScroll(s, 7, 8, 50, mono);  // numeric direct: no scrolling
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.cur, 7);
    // A numeric buffered field is drawn with its cursor after the whole text, at 20, whatever cpos
    // is.
    v = gwx_EditScroll(s, 7, 8 | 2, 50, mono);  // numeric buffered: cursor at the end
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.cur, 20);

    // A text shorter than the width is shown from its start.
    v = gwx_EditScroll("ab", 0, 0, 50, mono);
    EXPECT_EQ(v.first, 0);
    EXPECT_EQ(v.cur, 0);
}

// Flag 64, an edit in progress, shows white on red with cursor 1. Flag 65 is unknown and falls
// back to the default colours with no cursor (-1).
TEST(EditLook, coloursAndCursorByState)
{
    struct row {
        int flag, known, fg, bg, cursor;
    } rows[] = {
        {0, 1, GWX_R_FG, GWX_R_BG, -1},
        {2, 1, GWX_R_FG, GWX_R_YELLOW, 0},
        {16, 1, GWX_R_FG, GWX_R_LGREY, 0},
        {64, 1, GWX_R_WHITE, GWX_R_RED, 1},
        {65, 0, GWX_R_FG, GWX_R_BG, -1},
    };
    for (const auto& r : rows) {
        EditLook k = gwx_EditLook(r.flag);
        EXPECT_EQ(k.known, r.known) << r.flag;
        EXPECT_EQ(k.fg, r.fg) << r.flag;
        EXPECT_EQ(k.bg, r.bg) << r.flag;
        EXPECT_EQ(k.cursor, r.cursor) << r.flag;
    }
}

// ---- Menus

Menu menu(int type, int n, int sel, int h, int w = 100)
{
    Menu u{};
    u.type = type, u.sel = sel, u.h = h, u.w = w;
    // Fills the menu with n plain entries, all labelled "entry" with flag 0.
    for (int i = 0; i < n; i++) GWX_AddMenuEntry(&u, "entry", 0);
    return u;
}

TEST(MenuRows, checkedRowsArePaddedAndSeparatorsDashed)
{
    Menu u{};
    GWX_AddMenuEntry(&u, "Mask", 0x80);
    GWX_AddMenuEntry(&u, "Detector", 0);
    GWX_AddMenuEntry(&u, "", 256);
    GWX_AddMenuEntry(&u, "Sky", 0x10);
    // The checked row is padded to 9 columns, one past the 8 of "Detector", before its '*'. The
    // separator (flag 256) is as wide as "Detector".
    std::vector<std::string> want = {"Mask     *", "Detector", "--------", "Sky"};
    EXPECT_EQ(gwx_MenuRows(&u), want);
    u.type = 1;  // only drop-down lists draw separators
    EXPECT_EQ(gwx_MenuRows(&u)[2], "");
}

TEST(MenuEntries, theSixtyFifthIsRefused)
{
    Menu u{};
    // The menu holds 64 entries. A 65th is refused with -1 and leaves the last entry as it was.
    for (int i = 0; i < 64; i++) EXPECT_EQ(GWX_AddMenuEntry(&u, "e", 0), i);
    EXPECT_EQ(GWX_AddMenuEntry(&u, "extra", 0x80), -1);
    EXPECT_EQ(u.n, 64);
    EXPECT_STREQ(u.entry[63].text, "e");

    Menu v{};
    std::string longer(70, 'x');
    // Text longer than 63 characters is cut to 63, and a null text is stored as an empty string.
    GWX_AddMenuEntry(&v, longer.c_str(), 0);
    GWX_AddMenuEntry(&v, nullptr, 0);
    EXPECT_EQ(strlen(v.entry[0].text), 63u);
    EXPECT_STREQ(v.entry[1].text, "");
}

TEST(MenuEntries, removeAndCheck)
{
    Menu u{};
    GWX_AddMenuEntry(&u, "a", 0);
    GWX_AddMenuEntry(&u, "b", 0x10);
    GWX_AddMenuEntry(&u, "c", 0);
    // Index 3 is past the three entries and is refused. Removing 0 shifts "b" down together with
    // its flag.
    EXPECT_EQ(GWX_RemMenuEntry(&u, 3), -1);
    EXPECT_EQ(GWX_RemMenuEntry(&u, 0), 0);
    EXPECT_EQ(u.n, 2);
    EXPECT_STREQ(u.entry[0].text, "b");
    EXPECT_EQ(u.entry[0].flag, 0x10);
    // The check bit 0x80 is set and cleared without touching the disabled bit 0x10.
    GWX_CheckMenu(&u, 0, 1);
    EXPECT_EQ(u.entry[0].flag, 0x90);
    GWX_CheckMenu(&u, 0, 0);
    EXPECT_EQ(u.entry[0].flag, 0x10);
    GWX_CheckMenu(&u, 7, 1);  // no such entry
    EXPECT_EQ(u.n, 2);
}

TEST(MenuList, widths)
{
    // A drop-down list is sized from its text and not from the 200-pixel button. A popup (type 1)
    // is at least as wide as the button, 150, and otherwise the text plus 6.
    EXPECT_EQ(gwx_MenuWidth(0, 200, 100), 107);
    EXPECT_EQ(gwx_MenuWidth(0, 200, 2), 13);
    EXPECT_EQ(gwx_MenuWidth(1, 150, 100), 150);
    EXPECT_EQ(gwx_MenuWidth(1, 150, 200), 206);
    EXPECT_EQ(gwx_MenuWidth(2, 24, 30), 36);
}

TEST(MenuList, placeAndHoldOnTheScreen)
{
    // The screen is 1280x1024. Five rows of 20 give a list 102 pixels high. A popup puts its
    // current entry over the button, so its top is at 400 - 2*20 = 360. A drop-down starts below
    // the button at 421. dx and dy report how far the list was moved to stay on the screen.
    struct row {
        const char* what;
        Menu u;
        int rx, ry, lw;
        int x, y, h, dx, dy;
    } rows[] = {
        {"popup: the current entry over the button", menu(1, 5, 2, 20), 300, 400, 100, 300, 360, 102, 0, 0},
        {"drop-down: below the button", menu(0, 5, 2, 20), 300, 400, 100, 300, 421, 102, 0, 0},
        {"drop-down past the bottom by 30", menu(0, 5, 0, 20), 300, 931, 100, 300, 922, 102, 0, -31},
        {"popup above the top", menu(1, 5, 4, 20), 300, 10, 100, 300, 1, 102, 0, 71},
        {"free menu centred on the pointer", menu(2, 3, 1, 20), 500, 500, 100, 450, 470, 62, 0, 0},
        {"free menu left of the screen", menu(2, 3, 0, 20), 10, 500, 100, 1, 490, 62, 40, 0},
        {"drop-down past the right edge", menu(0, 2, 0, 20), 1250, 100, 100, 1180, 121, 42, -71, 0},
        {"popup without a choice", menu(1, 2, -1, 20), 300, 400, 100, 300, 420, 42, 0, 0},
    };
    for (const auto& r : rows) {
        MenuList l = gwx_MenuPlace(&r.u, r.rx, r.ry, r.lw, 1280, 1024);
        EXPECT_EQ(l.x, r.x) << r.what;
        EXPECT_EQ(l.y, r.y) << r.what;
        EXPECT_EQ(l.w, r.lw) << r.what;
        EXPECT_EQ(l.h, r.h) << r.what;
        EXPECT_EQ(l.dx, r.dx) << r.what;
        EXPECT_EQ(l.dy, r.dy) << r.what;
    }
}

TEST(MenuList, rowUnderThePointer)
{
    Menu u = menu(1, 5, 2, 20);
    // Rows are 20 pixels high, so y 59 is row 2 and y 60 is row 3. A point above or below the list
    // returns the current row that was passed in, 2. A point left or right of the list returns -1
    // here because -1 was passed as the current row.
    EXPECT_EQ(gwx_MenuRow(&u, 10, 0, 100, 2), 0);
    EXPECT_EQ(gwx_MenuRow(&u, 10, 59, 100, 2), 2);
    EXPECT_EQ(gwx_MenuRow(&u, 10, 60, 100, 2), 3);
    EXPECT_EQ(gwx_MenuRow(&u, 10, -1, 100, 2), 2);
    EXPECT_EQ(gwx_MenuRow(&u, 101, 30, 100, -1), -1);
    EXPECT_EQ(gwx_MenuRow(&u, -1, 30, 100, -1), -1);
    EXPECT_EQ(gwx_MenuRow(&u, 10, 101, 100, 2), 2);
}

TEST(MenuList, whatAReleaseChooses)
{
    Menu u{};
    GWX_AddMenuEntry(&u, "plain", 0);
    GWX_AddMenuEntry(&u, "disabled", 0x10);
    GWX_AddMenuEntry(&u, "title", 0x100);
    GWX_AddMenuEntry(&u, "checked", 0x80);
    // Disabled (0x10) and title (0x100) entries cannot be chosen, while checked ones can. Indices
    // outside the list give -1.
    EXPECT_EQ(gwx_MenuPick(&u, 0), 0);
    EXPECT_EQ(gwx_MenuPick(&u, 1), -1);
    EXPECT_EQ(gwx_MenuPick(&u, 2), -1);
    EXPECT_EQ(gwx_MenuPick(&u, 3), 3);
    EXPECT_EQ(gwx_MenuPick(&u, 4), -1);
    EXPECT_EQ(gwx_MenuPick(&u, -1), -1);
}

TEST(MenuLook, dropDownTriangle)
{
    XPoint p[3];
    // For a 100x30 button, the triangle points down, with its tip at (91,20) and its base from 86
    // to 96 on y 10.
    gwx_MenuTriangle(100, 30, p);
    EXPECT_EQ(p[0].x, 91);
    EXPECT_EQ(p[0].y, 20);
    EXPECT_EQ(p[1].x, 86);
    EXPECT_EQ(p[1].y, 10);
    EXPECT_EQ(p[2].x, 96);
    EXPECT_EQ(p[2].y, 10);
}

}  // namespace
