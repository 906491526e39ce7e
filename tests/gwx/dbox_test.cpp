// Plans of the dialog boxes (size, texts, fields, buttons) from text widths, and
// a box asked for without a library context.
// gtest before Xlib, whose macros (None, Bool) clash with gtest names.
#include <gtest/gtest.h>

#include "gwx/duv.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// The widths a box first opens with: 12 pixels a character.
int by_chars(const char* s) { return s ? 12 * (int)strlen(s) : 0; }
// A wider font, to see the measured widths take over.
int wide(const char* s) { return s ? 20 * (int)strlen(s) : 0; }

void expect_box(const BoxItem& b, int x, int y, int w, const char* text)
{
    EXPECT_EQ(b.x, x) << text;
    EXPECT_EQ(b.y, y) << text;
    EXPECT_EQ(b.w, w) << text;
    EXPECT_EQ(b.h, 22) << text;
    EXPECT_EQ(b.text, text);
}

TEST(DialogPlan, alertBox)
{
    BoxPlan p = gwx_AlertPlan("WARNING", "", by_chars);
    EXPECT_EQ(p.w, 192);
    EXPECT_EQ(p.h, 90);
    ASSERT_EQ(p.buttons.size(), 2u);
    expect_box(p.buttons[0], 18, 54, 60, "OK");
    expect_box(p.buttons[1], 102, 54, 84, "cancel");

    // "Data changed.  Save?" is 20 characters: 252 by count; 412 measured wide.
    p = gwx_AlertPlan("Auto Save", "Data changed.  Save?", by_chars);
    EXPECT_EQ(p.w, 252);
    p = gwx_AlertPlan("Auto Save", "Data changed.  Save?", wide);
    EXPECT_EQ(p.w, 412);
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0].x, 5);
    EXPECT_EQ(p.texts[0].y, 27);
    EXPECT_EQ(p.buttons[1].x, 3 * 412 / 4 - 42);
}

TEST(DialogPlan, multiFieldBox)
{
    const char* labels[] = {"Name:", "Ref:", ""};
    const char* values[] = {"abc", "12", nullptr};
    BoxPlan p = gwx_MultiParPlan("Params", labels, values, by_chars);
    // L = 5 characters * 12, V = 3 characters * 24.
    EXPECT_EQ(p.w, 60 + 72 + 30);
    EXPECT_EQ(p.h, 116);
    ASSERT_EQ(p.fields.size(), 2u);
    expect_box(p.fields[0], 77, 9, 72, "abc");
    expect_box(p.fields[1], 77, 40, 72, "12");
    ASSERT_EQ(p.texts.size(), 2u);
    EXPECT_EQ(p.texts[1].x, 5);
    EXPECT_EQ(p.texts[1].y, 58);
    expect_box(p.buttons[0], 162 / 4 - 18, 85, 36, "OK");
    expect_box(p.buttons[1], 2 * 162 / 3 - 39, 85, 78, "Cancel");

    // The title widens the columns; measured widths widen them further.
    p = gwx_MultiParPlan("A long title for two", labels, values, by_chars);
    EXPECT_EQ(p.fields[0].x, 80 + 17);
    EXPECT_EQ(p.fields[0].w, 126);
    p = gwx_MultiParPlan("Params", labels, values, wide);
    EXPECT_EQ(p.fields[0].x, 100 + 17);
    EXPECT_EQ(p.fields[0].w, 120);
    // A field holds 127 characters.
    std::string big(300, 'v');
    const char* bigs[] = {big.c_str(), nullptr};
    p = gwx_MultiParPlan("Params", labels, bigs, by_chars);
    EXPECT_EQ(p.fields.size(), 2u);
    EXPECT_EQ(p.fields[0].text.size(), 127u);
    EXPECT_EQ(p.fields[1].text, "");
}

TEST(DialogPlan, parameterAndMessageBoxes)
{
    BoxPlan p = gwx_ParameterPlan("Equinox", "2000.00", by_chars);
    EXPECT_EQ(p.w, 264);
    EXPECT_EQ(p.h, 80);
    expect_box(p.fields[0], 12, 9, 240, "2000.00");
    expect_box(p.buttons[0], 42, 49, 48, "OK");
    expect_box(p.buttons[1], 137, 49, 78, "cancel");

    p = gwx_MessagePlan("No Save Done", "No Save -- NULL Data File not allowed.", by_chars);
    EXPECT_EQ(p.w, 38 * 12 + 12);
    expect_box(p.buttons[0], (p.w - 60) / 2, 54, 60, "OK");
    EXPECT_EQ(p.texts[0].x, 6);
    EXPECT_EQ(p.texts[0].y, 36);
}

TEST(DialogPlan, dialogBoxButtonsStandSideBySideInsideTheBox)
{
    BoxPlan p = gwx_DialogPlan("Q", "Go?", "Yes|No|Maybe", by_chars);
    ASSERT_EQ(p.buttons.size(), 3u);
    expect_box(p.buttons[0], 24, 54, 48, "Yes");
    expect_box(p.buttons[1], 96, 54, 36, "No");
    expect_box(p.buttons[2], 156, 54, 72, "Maybe");
    EXPECT_EQ(p.h, 90);
    EXPECT_EQ(p.w, 252);  // the buttons' 228 pixels and the margin
    EXPECT_LE(p.buttons[2].x + p.buttons[2].w, p.w - 24);

    std::string many;
    for (int i = 0; i < 40; i++) many += (i ? "|" : "") + std::to_string(i);
    EXPECT_EQ(gwx_SplitLabels(many.c_str()).size(), 32u);
    std::vector<std::string> l = gwx_SplitLabels((std::string(40, 'x') + "||b").c_str());
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].size(), 31u);
    EXPECT_EQ(l[1], "");
    EXPECT_EQ(gwx_SplitLabels(nullptr).size(), 1u);
}

TEST(DialogPlan, choiceBoxesStackTheirLabels)
{
    const char* labels[] = {"Mask", "Detector", "Sky", ""};
    BoxPlan s = gwx_SelectPlan("View", labels, by_chars);
    ASSERT_EQ(s.buttons.size(), 4u);
    expect_box(s.buttons[1], 12, 44, s.w - 24, "Detector");
    EXPECT_EQ(s.buttons[3].text, "cancel");
    EXPECT_LE(s.buttons[3].y + 22, s.h);
    EXPECT_GT(s.buttons[3].y, s.buttons[2].y + 22);

    BoxPlan m = gwx_MultiSelPlan("Show", labels, by_chars);
    ASSERT_EQ(m.buttons.size(), 6u);
    expect_box(m.buttons[0], 12, 9, m.w - 24, "Mask");
    expect_box(m.buttons[2], 12, 61, m.w - 24, "Sky");
    const BoxItem &ok = m.buttons[3], &all = m.buttons[4], &cancel = m.buttons[5];
    EXPECT_EQ(all.text, "All");
    EXPECT_LT(ok.x + ok.w, all.x);
    EXPECT_LT(all.x + all.w, cancel.x);
    EXPECT_LE(cancel.x + cancel.w, m.w);
    EXPECT_GT(ok.y, m.buttons[2].y + 22);
}

// Rows too many for the height the screen takes stand in columns, filled one after
// the other, with the buttons below; every field lies inside the box, none over
// another. Rows that fit stay in one column, as planned without a height.
TEST(DialogPlan, aMultiFieldBoxTallerThanTheScreenTakesColumns)
{
    std::vector<std::string> names;
    std::vector<const char*> labels, values;
    for (int i = 0; i < 24; i++) names.push_back("file" + std::to_string(i) + ".cat");
    for (const std::string& n : names) {
        labels.push_back(" ");
        values.push_back(n.c_str());
    }
    labels.push_back("");
    const int tall = 768 - 75, most = 984;
    const BoxPlan free = gwx_MultiParPlan("Object Files", labels.data(), values.data(), by_chars);
    EXPECT_GT(free.h, tall);
    const BoxPlan p = gwx_MultiParPlan("Object Files", labels.data(), values.data(), by_chars, most, tall);
    EXPECT_LE(p.h, tall);
    EXPECT_LE(p.w, most);
    ASSERT_EQ(p.fields.size(), 24u);
    // Two columns of 12: the thirteenth file heads the second.
    EXPECT_EQ(p.h, 12 * 31 + 54);
    EXPECT_EQ(p.fields[12].y, p.fields[0].y);
    EXPECT_GT(p.fields[12].x, p.fields[11].x + p.fields[11].w);
    EXPECT_EQ(p.texts[12].y, p.texts[0].y);
    for (size_t i = 0; i < p.fields.size(); i++) {
        const BoxItem& f = p.fields[i];
        EXPECT_EQ(f.text, names[i]);
        EXPECT_TRUE(f.x >= 0 && f.x + f.w <= p.w && f.y >= 0 && f.y + f.h <= p.h - 31) << i;
        for (size_t j = 0; j < i; j++) {
            const BoxItem& g = p.fields[j];
            EXPECT_FALSE(f.x < g.x + g.w && g.x < f.x + f.w && f.y < g.y + g.h && g.y < f.y + f.h) << i << " " << j;
        }
    }
    for (const BoxItem& b : p.buttons) EXPECT_TRUE(b.x >= 0 && b.x + b.w <= p.w && b.y + b.h <= p.h) << b.text;
    // Narrower than the two columns want: each is narrowed alike.
    const BoxPlan narrow = gwx_MultiParPlan("Object Files", labels.data(), values.data(), by_chars, 500, 525);
    EXPECT_LE(narrow.w, 500);
    EXPECT_LT(narrow.fields[0].w, p.fields[0].w);
    EXPECT_LE(narrow.h, 525);
    for (const BoxItem& f : narrow.fields) EXPECT_LE(f.x + f.w, narrow.w);
    // Room enough: one column, as without a height.
    labels.erase(labels.begin() + 5, labels.end() - 1);
    const BoxPlan few = gwx_MultiParPlan("Object Files", labels.data(), values.data(), by_chars, most, tall);
    const BoxPlan any = gwx_MultiParPlan("Object Files", labels.data(), values.data(), by_chars, most);
    EXPECT_EQ(few.w, any.w);
    EXPECT_EQ(few.h, any.h);
    for (size_t i = 0; i < few.fields.size(); i++) EXPECT_EQ(few.fields[i].x, any.fields[i].x);
}

// Every box planned for a narrower screen than its texts want is at most as wide
// as the screen takes, with every button and field inside it; a message too long
// for it is wrapped into more lines, each as wide as the box takes; a label that
// would not fit is shortened to its start and "...", and kept whole in `cut`. A box
// that fits is planned as before.
TEST(DialogPlan, everyBoxFitsTheRoomItIsGiven)
{
    const int most = 1240;
    const std::string long_text = "line 8 \"EQUINOX 3500\", " + std::string(300, 'x');
    const char* lt = long_text.c_str();
    const std::string path = std::string(79, 'p');
    const char* labels[] = {lt, "Second", ""};
    const char* values[] = {path.c_str(), "short"};
    const struct {
        const char* box;
        std::function<BoxPlan(int)> plan;
        bool shortens;  // a drawn label is too long for the room
        bool wraps;     // its message goes on in more lines
    } rows[] = {
        {"alert", [&](int m) { return gwx_AlertPlan("Refused Lines Alert", lt, wide, m); }, false, true},
        {"message", [&](int m) { return gwx_MessagePlan("Refused Lines", lt, wide, m); }, false, true},
        {"dialog", [&](int m) { return gwx_DialogPlan("D", lt, "Yes|No", wide, m); }, false, true},
        {"parameter", [&](int m) { return gwx_ParameterPlan("Save As", path.c_str(), wide, m); }, false, false},
        {"multiPar", [&](int m) { return gwx_MultiParPlan("Object Files", labels, values, wide, m); }, true, false},
        {"multiSel", [&](int m) { return gwx_MultiSelPlan("Show", labels, wide, m); }, true, false},
        {"select", [&](int m) { return gwx_SelectPlan("View", labels, wide, m); }, true, false},
    };
    for (const auto& r : rows) {
        const BoxPlan free = r.plan(GWX_ANY_WIDTH), p = r.plan(most);
        EXPECT_GT(free.w, most) << r.box;
        EXPECT_LE(p.w, most) << r.box;
        if (r.wraps) {
            EXPECT_GT(p.w, most - 40) << r.box;
            EXPECT_GT(p.h, free.h) << r.box;
            std::string joined;
            for (const BoxItem& t : p.texts) joined += t.text;
            EXPECT_EQ(joined, "line 8 \"EQUINOX 3500\"," + std::string(300, 'x')) << r.box;
        } else {
            EXPECT_EQ(p.w, most) << r.box;
            EXPECT_EQ(p.h, free.h) << r.box;
        }
        for (const auto* items : {&p.buttons, &p.fields})
            for (const BoxItem& b : *items) {
                EXPECT_GE(b.x, 0) << r.box << " " << b.text;
                EXPECT_LE(b.x + b.w, p.w) << r.box << " " << b.text;
                EXPECT_LE(b.y + b.h, p.h) << r.box << " " << b.text;
            }
        EXPECT_EQ(p.cut.empty(), !r.shortens) << r.box;
        for (const std::string& whole : p.cut) EXPECT_EQ(whole, long_text) << r.box;
        for (const auto* items : {&p.texts, &p.buttons})
            for (const BoxItem& t : *items) {
                EXPECT_LE(wide(t.text.c_str()), p.w) << r.box << " " << t.text;
                const size_t kept = t.text.size() - 3;
                if (t.text.size() > 3 && t.text.compare(kept, 3, "...") == 0) {
                    EXPECT_EQ(long_text.compare(0, kept, t.text, 0, kept), 0) << r.box;
                }
            }
        EXPECT_TRUE(free.cut.empty()) << r.box;
    }
    // The message fits: the plan is the one without a limit.
    const BoxPlan fits = gwx_AlertPlan("Auto Save", "Data changed.  Save?", wide, most);
    EXPECT_EQ(fits.w, gwx_AlertPlan("Auto Save", "Data changed.  Save?", wide).w);
    EXPECT_EQ(fits.texts[0].text, "Data changed.  Save?");
    EXPECT_TRUE(fits.cut.empty());
}

// A message in lines of a given room, 12 pixels a character: broken at blanks, a
// path no line holds shortened by its leading folders, any other word broken where
// the line ends; short of lines, the paths give way first, then the end.
TEST(DialogPlan, messagesWrapIntoLinesThatFit)
{
    const struct {
        const char* text;
        int room;  // characters
        int most;  // lines
        std::vector<std::string> lines;
        bool shortened, ends;
    } rows[] = {
        {"Data changed.  Save?", 40, 9, {"Data changed.  Save?"}, false, true},
        {" !! File not written to \"x\"", 40, 9, {" !! File not written to \"x\""}, false, true},
        {"one two three four", 9, 9, {"one two", "three", "four"}, false, true},
        {"Data changed.  Save? Yes", 16, 9, {"Data changed.", "Save? Yes"}, false, true},
        {"  ab cd ef", 5, 9, {"  ab", "cd ef"}, false, true},
        {"", 5, 9, {""}, false, true},
        {"abcdefghijklmnopqrstuvwxyz", 10, 9, {"abcdefghij", "klmnopqrst", "uvwxyz"}, false, true},
        {"No grism solution for /home/obs/deep/folder/telk201.obs (TELK2_Low, order -1)",
         20,
         9,
         {"No grism solution", "for .../telk201.obs", "(TELK2_Low, order", "-1)"},
         true,
         true},
        // As few folders left out as make the path fit.
        {"in /home/obs/deep/telk201.obs now", 24, 9, {"in", ".../obs/deep/telk201.obs", "now"}, true, true},
        {"file \"/a/bb/ccc/name.obs\").", 16, 9, {"file", "\".../name.obs\")."}, true, true},
        {"at rel/dir/x.obs", 12, 9, {"at .../x.obs"}, true, true},
        // A path that fits its line stays whole while the lines last.
        {"/x/yy/zzz/f.obs: bad", 16, 2, {"/x/yy/zzz/f.obs:", "bad"}, false, true},
        {"/x/yy/zzz/f.obs: bad", 16, 1, {".../f.obs: bad"}, true, true},
        {"aaa bbb ccc ddd eee", 7, 2, {"aaa bbb", "ccc ..."}, true, false},
        {"aaa bbb ccc ddd eee", 7, 0, {"aaa ..."}, true, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        const BoxLines b = gwx_Wrap(r.text, 12 * r.room, by_chars, r.most);
        EXPECT_EQ(b.lines, r.lines);
        EXPECT_EQ(b.shortened, r.shortened);
        EXPECT_EQ(b.ends, r.ends);
    }
}

// A message of several lines: the box grows a line's height for each line after
// the first, its buttons below the last; the lines stand one under the other at
// one x, every one inside the box; a height too small for them keeps the box at
// that height, its last line ending in "...".
TEST(DialogPlan, aWrappedMessageMakesTheBoxHigher)
{
    std::string message;
    for (int i = 0; i < 30; i++) message += (i ? " " : "") + std::string("word") + std::to_string(i);
    const int most = 300, line = 20;
    const struct {
        const char* box;
        std::function<BoxPlan(int)> plan;
        int y;  // of the first line
    } rows[] = {
        {"message", [&](int tall) { return gwx_MessagePlan("M", message.c_str(), by_chars, most, tall, line); }, 36},
        {"alert", [&](int tall) { return gwx_AlertPlan("A", message.c_str(), by_chars, most, tall, line); }, 27},
        {"dialog", [&](int tall) { return gwx_DialogPlan("D", message.c_str(), "Yes|No", by_chars, most, tall, line); },
         27},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.box);
        const BoxPlan p = r.plan(GWX_ANY_HEIGHT);
        const int n = static_cast<int>(p.texts.size());
        ASSERT_GT(n, 1);
        EXPECT_EQ(p.h, 90 + (n - 1) * line);
        EXPECT_LE(p.w, most);
        std::string joined;
        for (int k = 0; k < n; k++) {
            const BoxItem& t = p.texts[k];
            EXPECT_EQ(t.y, r.y + k * line);
            EXPECT_EQ(t.x, p.texts[0].x);
            EXPECT_GE(t.x, 0);
            EXPECT_LE(t.x + by_chars(t.text.c_str()), p.w);
            joined += (k ? " " : "") + t.text;
        }
        EXPECT_EQ(joined, message);
        for (const BoxItem& b : p.buttons) {
            EXPECT_EQ(b.y, p.h - 36) << b.text;
            EXPECT_GT(b.y, p.texts.back().y) << b.text;
            EXPECT_LE(b.x + b.w, p.w) << b.text;
        }
        EXPECT_TRUE(p.cut.empty());
        const BoxPlan low = r.plan(130);
        EXPECT_EQ(low.h, 130);
        ASSERT_EQ(low.texts.size(), 3u);
        EXPECT_EQ(low.texts[2].text.substr(low.texts[2].text.size() - 3), "...");
        EXPECT_EQ(low.cut, std::vector<std::string>{message});
    }
}

TEST(DialogBox, withoutALibraryContextEveryBoxCancels)
{
    ASSERT_EQ(gwx_app, nullptr);
    char value[16] = "2000.00";
    char* values[] = {value};
    const char* labels[] = {"Equinox", ""};
    int states[] = {1};
    EXPECT_EQ(GWX_AlertBox("WARNING", "text"), 0);
    EXPECT_EQ(GWX_ParameterBox("Equinox", value), 0);
    EXPECT_EQ(GWX_MultiParBox("P", labels, values, nullptr), 0);
    EXPECT_EQ(GWX_DialogBox("D", "m", "a|b"), 0);
    EXPECT_EQ(GWX_MultiSelBox("M", labels, states, 0), 0);
    EXPECT_EQ(GWX_SelectBox("S", labels), -1);
    GWX_MessageBox("M", "text");
    EXPECT_STREQ(value, "2000.00");
}

}  // namespace
