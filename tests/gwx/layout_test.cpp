// The layout layer without a display: grid arithmetic, block placement, rings,
// field texts and the binding of fields to variables, on records with no connection.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/layout.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class layout : public ::testing::Test {
protected:
    void SetUp() override { Hunit = Vunit = 3.0; }
    void TearDown() override { Hunit = Vunit = 3.0; }
};

winblock field(datatype type, void* var, int width = 8, int dp = 0, double scale = 1, double offset = 0)
{
    winblock b{};
    b.width = width;
    b.height = 6;
    b.data = var;
    b.type = type;
    b.scale = scale;
    b.offset = offset;
    b.dp = dp;
    return b;
}

// A block bound to an edit window record without a connection, in a ring of one.
struct bound {
    winblock b;
    EditWindow e{};
    wble* ring = nullptr;
    explicit bound(const winblock& blk) : b(blk)
    {
        b.ew = &e;
        gwx_copy(e.text, sizeof e.text, gwx_FieldText(&b, 0).c_str());
        ring = wladd(nullptr, &b);
    }
    ~bound() { free(ring); }
    std::string text() const { return e.text; }
};

TEST_F(layout, gridUnitsRoundHalfToEven)
{
    EXPECT_EQ(Xsize(10), 32);  // 31.5
    EXPECT_EQ(Xsize(9), 28);   // 28.5
    EXPECT_EQ(Xsize(11), 34);  // 34.5
    EXPECT_EQ(Xloc(10), 34);
    EXPECT_EQ(Yloc(10), 32);
    // The designer's grid for an 18-pixel font.
    Vunit = 3;
    Hunit = 26 * Vunit / 28;
    EXPECT_EQ(Yloc(11), 35);
    EXPECT_EQ(Xloc(159), 447);
}

TEST_F(layout, blocksArePlacedByTheirAlignment)
{
    struct row {
        const char* what;
        BlockPlace got, want;
    };
    // Buttons of the plot window: "In" left-aligned at column 33, "Done" ending at column 150.
    butblock in{33, 2, 0, 6, "In", nullptr, nullptr, nullptr, Leftside, 0, nullptr};
    butblock done{150, 2, 1, 6, "Done", nullptr, nullptr, nullptr, Rightside, 0, nullptr};
    butblock check{159, 2, 2, 6, "Extend Slits", nullptr, nullptr, nullptr, Leftside, 0, nullptr};
    butblock bare{10, 2, 3, 6, "", nullptr, nullptr, nullptr, Title, 0, nullptr};
    winblock file = field(TEXT, nullptr, 8, 1);
    snprintf(file.label, sizeof file.label, "Observ. File:");
    file.xloc = 1, file.yloc = 11, file.align = Title;
    winblock order = field(ITEXT, nullptr, 1, 1);
    snprintf(order.label, sizeof order.label, "Order:");
    order.xloc = 151, order.yloc = 95, order.align = Rightside;
    winblock ra = field(DMS, nullptr, 9, 3);
    snprintf(ra.label, sizeof ra.label, "R.A.");
    ra.xloc = 1, ra.yloc = 42, ra.align = (aligntype)7;  // unknown alignments count as Title
    const row rows[] = {
        {"In", gwx_ButtonPlace(&in, 0), {103, 8, 28, 19, -32}},
        {"Done", gwx_ButtonPlace(&done, 0), {454 - 64, 8, 64, 19, -56 - 64}},
        {"check box", gwx_ButtonPlace(&check, 1), {481, 8, 178, 19, -152}},
        {"no label", gwx_ButtonPlace(&bare, 0), {34, 8, Xsize(13), 19, 0}},
        {"TEXT", gwx_EditPlace(&file), {7 + 164, 35, 116, 19, 0}},
        // The common width places the field; then a numeric field loses a unit.
        {"ITEXT", gwx_EditPlace(&order), {Xloc(151) - Xsize(10), 287, Xsize(10) - 3, 19, -Xsize(26) - Xsize(10)}},
        {"DMS", gwx_EditPlace(&ra), {7 + Xsize(18), 128, Xsize(50) + 8, 19, 0}},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.got.x, r.want.x) << r.what;
        EXPECT_EQ(r.got.y, r.want.y) << r.what;
        EXPECT_EQ(r.got.w, r.want.w) << r.what;
        EXPECT_EQ(r.got.h, r.want.h) << r.what;
        EXPECT_EQ(r.got.laboff, r.want.laboff) << r.what;
    }
}

TEST_F(layout, menusAreAlignedWithTheirLabelSpace)
{
    // The plot window's View menu: its label lands left of the window.
    mnublock view{2, 2, 6, 6, "View", nullptr, M_POP, nullptr, nullptr, Leftside, 0, nullptr, 0};
    int x, tl, w;
    AlignMenu(&view, &x, &tl, &w);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(tl, 4);
    EXPECT_EQ(w, 82);
    EXPECT_EQ(view.laboff, -52);
    EXPECT_EQ(Xloc(view.xloc) + view.laboff, -42);
    mnublock file{1, 1, 10, 6, "File", nullptr, M_ADROP, nullptr, nullptr, Title, 0, nullptr, 0};
    AlignMenu(&file, &x, &tl, &w);
    EXPECT_EQ(x, 7 + 52);
    EXPECT_EQ(w, Xsize(43));
    EXPECT_EQ(file.laboff, 0);
}

TEST_F(layout, fieldTextsFollowTheVariablesKind)
{
    char name[16] = "abcdefghij";
    char* none = nullptr;
    char title[] = "A title";
    char* dtitle = title;
    int order = 12;
    double v = 5, ra = 12.5 * 0.2617993877991494, dec = -30.5 * 0.017453292519943295, epoch = 2000;
    struct row {
        winblock b;
        const char* made;
        const char* refreshed;
    } rows[] = {
        {field(TEXT, name, 8), "abcdefgh", "abcdefgh"},
        {field(DTEXT, &dtitle), "A title", "A title"},
        {field(DTEXT, &none), "", ""},
        {field(ITEXT, &order, 2, 4), "12", "  12"},
        {field(FTEXT, &v, 4, 2, 2, 1), "3.50", "3.50"},
        {field(DMS, &ra, 9, 3, 0.2617993877991494), " 12:30:00.000", " 12:30:00.000"},
        {field(DMS, &dec, 10, 2, 0.017453292519943295), " -30:30:00.00", " -30:30:00.00"},
        {field(EPOCH, &epoch), "", ""},
        // A zero scale counts as 1 instead of dividing by zero.
        {field(FTEXT, &v, 4, 1, 0), "5.0", "5.0"},
        {field(DMS, &v, 4, 0, 0), " 05:00:00", " 05:00:00"},
    };
    for (const row& r : rows) {
        EXPECT_EQ(gwx_FieldText(&r.b, 0), r.made) << r.made;
        EXPECT_EQ(gwx_FieldText(&r.b, 1), r.refreshed) << r.made;
    }
    EXPECT_EQ(gwx_FieldMode(TEXT), 0);
    EXPECT_EQ(gwx_FieldMode(ITEXT), 2 | 8);
    EXPECT_EQ(gwx_FieldMode(FTEXT), 2 | 8);
    EXPECT_EQ(gwx_FieldMode(DMS), 2);
}

// A field holds 127 characters, whatever width its block claims.
TEST_F(layout, aWideTextFieldKeepsTo127Characters)
{
    std::string big(300, 'x');
    bound f(field(TEXT, &big[0], 200));
    EXPECT_EQ(strlen(f.e.text), 127u);
    EXPECT_EQ(HandleTextWindow(f.ring, &f.e), 0);
    EXPECT_EQ(TextScan(f.ring), 0);
    EXPECT_EQ(big.find('\0'), 127u);
}

int updates, answer;
int count_update(winblock*)
{
    updates++;
    return answer;
}

TEST_F(layout, refreshReportsAChangedTextOrTheUpdatersAnswer)
{
    char name[16] = "M31";
    int order = 12;
    double when = 2000;
    bound text(field(TEXT, name, 8)), num(field(ITEXT, &order, 2, 4)), epoch(field(EPOCH, &when));
    text.b.updater = count_update;
    updates = answer = 0;

    EXPECT_EQ(HandleTextWindow(text.ring, &text.e), 0);
    EXPECT_EQ(updates, 1);
    snprintf(name, sizeof name, "M33");
    EXPECT_EQ(HandleTextWindow(text.ring, &text.e), 1);
    EXPECT_EQ(text.text(), "M33");
    answer = 7;
    EXPECT_NE(HandleTextWindow(text.ring, &text.e), 0);

    // Numbers always count as changed; an epoch field is left as it is.
    EXPECT_EQ(HandleTextWindow(num.ring, &num.e), 1);
    EXPECT_EQ(num.text(), "  12");
    snprintf(epoch.e.text, sizeof epoch.e.text, "typed");
    EXPECT_EQ(HandleTextWindow(epoch.ring, &epoch.e), 0);
    EXPECT_EQ(epoch.text(), "typed");

    // The field is reset: cursor at the end, editing abandoned, a disabled one stays so.
    num.e.flag = 64, num.e.cpos = 0;
    HandleTextWindow(num.ring, &num.e);
    EXPECT_EQ(num.e.flag, 0);
    EXPECT_EQ(num.e.cpos, 4);
    num.e.flag = 16;
    HandleTextWindow(num.ring, &num.e);
    EXPECT_EQ(num.e.flag, 16);

    // A window no block of the ring owns.
    EXPECT_EQ(HandleTextWindow(text.ring, &num.e), 0);
    EXPECT_EQ(HandleTextWindow(nullptr, &num.e), 0);
    EXPECT_EQ(Call_Updater(nullptr), 0);
    EXPECT_EQ(Call_Updater(&num.b), 0);
}

TEST_F(layout, setBlockDataStoresAndShowsTheValue)
{
    double v = 5;
    int order = 12;
    char name[8] = "abc";
    bound f(field(FTEXT, &v, 4, 2, 2, 1)), n(field(ITEXT, &order, 2, 4)), t(field(TEXT, name, 6));
    EXPECT_EQ(f.text(), "3.50");
    SetBlockData(&f.b, 7);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(f.text(), "4.50");
    SetBlockData(&n.b, 41.9);
    EXPECT_EQ(order, 41);
    EXPECT_EQ(n.text(), "41");
    SetBlockData(&t.b, 3);
    EXPECT_STREQ(name, "abc");
    EXPECT_EQ(t.text(), "abc");
    SetBlockData(nullptr, 1);
}

// A value is stored as its variable's kind: never a double into an int, never a
// number into a text.
TEST_F(layout, storingAValueConvertsByTheBlocksKind)
{
    struct {
        int v;
        int guard;
    } order{12, 0x5a5a5a5a};
    double angle = 0;
    char name[8] = "abc";
    bound n(field(ITEXT, &order.v, 2, 3)), a(field(FTEXT, &angle, 4, 1)), t(field(TEXT, name, 6));

    EXPECT_EQ(SetFloatWindow(n.ring, &n.b, 7.9), 1);
    EXPECT_EQ(order.v, 7);
    EXPECT_EQ(order.guard, 0x5a5a5a5a);
    EXPECT_EQ(n.text(), "  7");
    SetFloatWindow(n.ring, &n.b, 1e20);
    EXPECT_EQ(order.v, INT_MAX);
    SetFloatWindow(n.ring, &n.b, -1e20);
    EXPECT_EQ(order.v, INT_MIN);

    EXPECT_EQ(SetIntWindow(a.ring, &a.b, 3), 1);
    EXPECT_EQ(angle, 3.0);
    EXPECT_EQ(a.text(), "3.0");

    SetFloatWindow(t.ring, &t.b, 2.5);
    SetIntWindow(t.ring, &t.b, 0x41414141);
    EXPECT_STREQ(name, "abc");

    EXPECT_EQ(SetFloatWindow(n.ring, nullptr, 1), 0);
    EXPECT_EQ(SetIntWindow(n.ring, nullptr, 1), 0);
}

TEST_F(layout, textScanCopiesEditedTextsBack)
{
    char name[9] = "M31";
    char* title = nullptr;
    char literal[] = "Unnamed";
    char* fixed = literal;  // not made by the layer: must never be freed by it
    int order = 12;
    bound t(field(TEXT, name, 8)), d(field(DTEXT, &title, 20)), s(field(DTEXT, &fixed, 20)),
        n(field(ITEXT, &order, 2));
    wble* ring = nullptr;
    for (winblock* b : {&t.b, &d.b, &s.b, &n.b}) ring = wladd(ring, b);

    EXPECT_EQ(TextScan(ring), 0);  // nothing edited; an empty field matches a null string
    EXPECT_EQ(title, nullptr);

    snprintf(t.e.text, sizeof t.e.text, "NGC 1234567");
    EXPECT_EQ(TextScan(ring), 1);
    EXPECT_STREQ(name, "NGC 1234");  // cut to the width
    EXPECT_STREQ(t.e.text, "NGC 1234");
    EXPECT_EQ(TextScan(ring), 0);

    snprintf(s.e.text, sizeof s.e.text, "Field A");
    snprintf(d.e.text, sizeof d.e.text, "first");
    snprintf(n.e.text, sizeof n.e.text, "99");
    EXPECT_EQ(TextScan(ring), 1);
    EXPECT_STREQ(fixed, "Field A");
    EXPECT_STREQ(literal, "Unnamed");
    EXPECT_STREQ(title, "first");
    EXPECT_EQ(order, 12);  // numbers are read back by the program's callbacks

    // The layer frees its own string when it replaces it (the sanitizer checks).
    snprintf(d.e.text, sizeof d.e.text, "second");
    EXPECT_EQ(TextScan(ring), 1);
    EXPECT_STREQ(title, "second");
    d.e.text[0] = 0;
    EXPECT_EQ(TextScan(ring), 1);
    EXPECT_EQ(title, nullptr);
    EXPECT_EQ(TextScan(ring), 0);

    free(fixed);
    while (ring) {
        wble* next = wlpop(ring);
        free(ring);
        ring = next;
    }
}

TEST_F(layout, ringsKeepTheNewestBlockAtTheHead)
{
    winblock a{}, b{}, c{}, d{};
    EditWindow ea{}, eb{}, ec{}, ed{};
    a.ew = &ea, b.ew = &eb, c.ew = &ec, d.ew = &ed;
    wble* r1 = wladd(wladd(nullptr, &a), &b);
    EXPECT_EQ(wladd(r1, nullptr), r1);
    ASSERT_EQ(r1->blk, &b);
    EXPECT_EQ(r1->next->blk, &a);
    EXPECT_EQ(r1->next->next, r1);
    EXPECT_EQ(r1->last->blk, &a);

    // c, d in front of b, a.
    wble* r2 = wladd(wladd(nullptr, &c), &d);
    wble* all = wlpush(r1, r2);
    EXPECT_EQ(all, r2);
    std::string order;
    wble* p = all;
    do {
        order += p->blk == &a ? 'a' : p->blk == &b ? 'b' : p->blk == &c ? 'c' : 'd';
        EXPECT_EQ(p->next->last, p);
        p = p->next;
    } while (p != all);
    EXPECT_EQ(order, "dcba");
    EXPECT_EQ(BlockOfWin(all, &ec), &c);
    EXPECT_EQ(BlockOfWin(all, nullptr), nullptr);
    EXPECT_EQ(wlpush(all, nullptr), all);
    EXPECT_EQ(wlpush(nullptr, all), all);

    // Popping leaves a ring of one and hands back a neighbour.
    wble* dnode = all;
    wble* rest = wlpop(dnode);
    EXPECT_EQ(rest->blk, &c);
    EXPECT_EQ(dnode->next, nullptr);
    EXPECT_EQ(BlockOfWin(rest, &ed), nullptr);
    EXPECT_EQ(BlockOfWin(dnode, &ed), &d);
    EXPECT_EQ(wlpop(dnode), nullptr);
    free(dnode);
    while (rest) {
        wble* next = wlpop(rest);
        free(rest);
        rest = next;
    }
    EXPECT_EQ(wlpop(nullptr), nullptr);

    butblock x{}, y{};
    Button bx{}, by{};
    x.bu = &bx, y.bu = &by;
    bble* br = bladd(bladd(nullptr, &x), &y);
    EXPECT_EQ(BlockOfBut(br, &bx), &x);
    EXPECT_EQ(BlockOfBut(br, nullptr), nullptr);
    bble* one = bladd(nullptr, &x);
    bble* joined = blpush(br, one);
    EXPECT_EQ(BlockOfBut(joined, &by), &y);
    while (joined) {
        bble* next = blpop(joined);
        free(joined);
        joined = next;
    }
}

TEST_F(layout, fillMenuCopiesRowsAndClipsTheSelection)
{
    IMenuEntry table[70] = {};
    for (int i = 0; i < 5; i++) snprintf(table[i].text, sizeof table[i].text, "row %d", i);
    table[3].flag = 16;
    Menu u{};
    EXPECT_EQ(FillMenu(&u, table, 9), 5);
    EXPECT_EQ(u.sel, 9);
    EXPECT_EQ(u.n, 5);
    EXPECT_STREQ(u.entry[4].text, "row 4");
    EXPECT_EQ(u.entry[3].flag, 16);
    EXPECT_EQ(FillMenu(&u, table, -2), 0);
    EXPECT_EQ(FillMenu(&u, table, 2), 2);
    for (int i = 0; i < 70; i++) snprintf(table[i].text, sizeof table[i].text, "%d", i);
    EXPECT_EQ(FillMenu(&u, table, 100), 64);
    EXPECT_EQ(u.n, 64);
    EXPECT_STREQ(u.entry[63].text, "63");
    // A name that fills its 32 bytes without a terminator.
    memset(table[0].text, 'n', sizeof table[0].text);
    FillMenu(&u, table, 0);
    EXPECT_EQ(strlen(u.entry[0].text), 32u);
}

TEST_F(layout, pdecodeReadsSexagesimalTexts)
{
    struct row {
        const char* text;
        double value;
    } rows[] = {
        {nullptr, 0},       {"", 0},           {"12:30:36", 12.51}, {"-0:30", -0.5},
        {"1 30", 1.5},      {"1\t30", 1.5},    {"1:-30", 0.5},      {"  -1:30", -1.5},
        {"abc", 0},         {":12:30", 12.5},  {"-12:30:36", -12.51}, {"5", 5},
        {"0:0:36", 0.01},
    };
    for (const row& r : rows) EXPECT_NEAR(pdecode(r.text), r.value, 1e-12) << (r.text ? r.text : "null");
    std::string many;
    for (int i = 0; i < 20000; i++) many += "1:";
    EXPECT_NEAR(pdecode(many.c_str()), 60.0 / 59, 1e-12);
}

TEST_F(layout, aMenuOfABadTypeIsReportedAndStillEntered)
{
    mnublock odd{1, 1, 4, 6, "Odd", nullptr, (mnutype)9, nullptr, nullptr, Title, 0, nullptr, 0};
    mble* ring = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(MakeMenu(&ring, &odd), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " No menu created for Odd -- bad type.\n");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->blk, &odd);
    EXPECT_EQ(odd.mu, nullptr);
    // Drawing it, or anything of a window that is not open, does nothing.
    MainWindow closed{};
    odd.mwin = &closed;
    odd.type = M_POP;
    DrawMenu(&odd);
    DrawMenu(nullptr);
    winblock w = field(TEXT, nullptr);
    EditWindow e{};
    w.ew = &e;
    w.mwin = &closed;
    DrawWindow(&w);
    DrawLabel(&closed, 1, 1, "label");
    draw_label(nullptr, 1, 1, "label");
    wble* wr = wladd(nullptr, &w);
    redraw_windows(wr);
    redraw_windows(nullptr);
    free(wr);
    free(ring);
    // Makers on a window that is not open make nothing.
    butblock bb{};
    bb.mwin = &closed;
    EXPECT_EQ(MakeButton(nullptr, &bb), 0u);
    EXPECT_EQ(bb.bu, nullptr);
    EXPECT_EQ(AutoEditWin(nullptr, &w, nullptr), 0u);
    EXPECT_EQ(MakePMenu(nullptr, &odd), 0u);
    MoveButton(&bb);
}

}  // namespace
