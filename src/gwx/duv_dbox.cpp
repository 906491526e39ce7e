// Modal dialog boxes: a fixed main window of their own, centred, with fields and
// buttons, served by a loop of their own until the user answers.
#include "gwx/duv.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// ---- Plans

static std::string text_of(const char* s) { return s ? s : ""; }

// A text as a box draws it: the font has no glyph for a control character (a
// program's bell, a line end), so a blank stands for a space-like one and the
// others are left out.
static std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
        if (c >= 0x20 && c != 0x7f) out += (char)c;
        else if (isspace(c)) out += ' ';
    return out;
}

// Characters of a text as a box draws it.
static int chars(const char* s) { return (int)printable(text_of(s)).size(); }

// Entries up to the first empty (or missing) label.
static int entries(const char* const* labels)
{
    int n = 0;
    while (labels && labels[n] && labels[n][0]) n++;
    return n;
}

static int largest(std::initializer_list<int> v) { return std::max(v); }

static BoxItem button(int x, int y, int w, const char* label) { return BoxItem{x, y, w, 22, label}; }

std::string gwx_Shorten(const std::string& text, int room, const gwx_Measure& width,
                        std::vector<std::string>* cut)
{
    if (width(text.c_str()) <= room) return text;
    if (cut) cut->push_back(text);
    // The longest start that fits with the dots: widths grow with the length.
    size_t lo = 0, hi = text.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (width((text.substr(0, mid) + "...").c_str()) <= room) lo = mid;
        else hi = mid - 1;
    }
    return text.substr(0, lo) + "...";
}

// Pixels of a box's margin on either side of the screen.
constexpr int ROOM_MARGIN = 20;
// Pixels below a box's top that the window manager's frame may take (gwx_Position).
constexpr int FRAME_HEIGHT = 35;

int gwx_BoxRoom() { return gwx_app ? gwx_app->sw - 2 * ROOM_MARGIN : GWX_ANY_WIDTH; }

int gwx_BoxHeightRoom() { return gwx_app ? gwx_app->sh - FRAME_HEIGHT - 2 * ROOM_MARGIN : GWX_ANY_HEIGHT; }

// Rows of 31 pixels, a label and a field each, with 54 pixels for the buttons; rows
// too many for the height stand in columns, filled one after the other.
BoxPlan gwx_MultiParPlan(const char* title, const char* const* labels, const char* const* values,
                         const gwx_Measure& width, int most, int tall)
{
    const int n = entries(labels), tl = chars(title);
    int L = std::max(36, tl * 12 / 3), V = std::max(60, tl * 6 + 6);
    std::vector<std::string> shown;
    for (int i = 0; i < n; i++) {
        // A field holds 127 characters.
        shown.push_back(text_of(values ? values[i] : nullptr).substr(0, 127));
        const char* v = shown.back().c_str();
        L = largest({L, chars(labels[i]) * 12, width(labels[i])});
        V = largest({V, chars(v) * 24, 2 * width(v)});
    }
    const int fit = std::max(1, (tall - 54) / 31);
    const int cols = std::max(1, (n + fit - 1) / fit), per = std::max(1, (n + cols - 1) / cols);
    // Too wide: in each column the labels take at most a third, the fields the rest.
    const int room = (most - 13) / cols;
    if (V + L + 17 > room) {
        L = std::min(L, room / 3);
        V = std::max(60, room - L - 17);
    }
    const int C = L + V + 17;  // a column: the label, the field and the space between
    BoxPlan p{cols * C + 13, std::min(n, per) * 31 + 54, {}, {}, {}, {}};
    for (int i = 0; i < n; i++) {
        const int x = i / per * C, y = 31 * (i % per);
        p.texts.push_back(BoxItem{x + 5, y + 27, 0, 0, gwx_Shorten(labels[i], L + 10, width, &p.cut)});
        p.fields.push_back(BoxItem{x + L + 17, y + 9, V, 22, shown[i]});
    }
    p.buttons = {button(p.w / 4 - 18, p.h - 31, 36, "OK"), button(2 * p.w / 3 - 39, p.h - 31, 78, "Cancel")};
    return p;
}

// The width alert, message and dialog boxes need for title and message.
static int message_width(const char* title, const char* message, const gwx_Measure& width, int least)
{
    return largest({least, chars(title) * 12 + 36, chars(message) * 12 + 12, width(title) + 36,
                    width(message) + 12});
}

// The longest start of a word that fits room, one character at least.
static size_t fitting(const std::string& word, int room, const gwx_Measure& width)
{
    size_t lo = 1, hi = word.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        if (width(word.substr(0, mid).c_str()) <= room) lo = mid;
        else hi = mid - 1;
    }
    return lo;
}

// A path's shortenings, the fewest folders left out first: the quotes or brackets
// before it, "...", then the path from one of its later '/' on. None for a word
// without a folder to leave out.
static std::vector<std::string> elisions(const std::string& word)
{
    std::vector<std::string> out;
    const size_t from = word.find_first_not_of("\"'([<");
    if (from == std::string::npos) return out;
    for (size_t k = word.find('/', from + 1); k != std::string::npos; k = word.find('/', k + 1))
        out.push_back(word.substr(0, from) + "..." + word.substr(k));
    return out;
}

// Lines of words, each at most room pixels, the blanks between two words of a line
// kept as written; `shortest` puts every path in its shortest form.
static BoxLines lay_out(const std::string& text, int room, const gwx_Measure& width, bool shortest)
{
    BoxLines b{{}, false, true};
    auto fits = [&](const std::string& s) { return width(s.c_str()) <= room; };
    std::string line;
    for (size_t at = 0; at < text.size();) {
        const size_t start = text.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const size_t end = std::min(text.find(' ', start), text.size());
        std::string word = text.substr(start, end - start);
        // Blanks before the first word are the text's own indent.
        const std::string gap = line.empty() && !b.lines.empty() ? "" : text.substr(at, start - at);
        at = end;
        // A path no line holds leaves out as few folders as make it fit.
        const std::vector<std::string> shorter = elisions(word);
        if (!shorter.empty() && (shortest || !fits(word))) {
            const auto s = shortest ? shorter.end() : std::find_if(shorter.begin(), shorter.end(), fits);
            word = s == shorter.end() ? shorter.back() : *s;
            b.shortened = true;
        }
        if (fits(line + gap + word)) {
            line += gap + word;
            continue;
        }
        if (!line.empty()) b.lines.push_back(line);
        // A word no line holds goes on in the next.
        while (!fits(word) && word.size() > 1) {
            const size_t n = fitting(word, room, width);
            b.lines.push_back(word.substr(0, n));
            word.erase(0, n);
        }
        line = word;
    }
    if (!line.empty() || b.lines.empty()) b.lines.push_back(line);
    return b;
}

BoxLines gwx_Wrap(const std::string& text, int room, const gwx_Measure& width, int most)
{
    most = std::max(1, most);
    if (width(text.c_str()) <= room) return BoxLines{{text}, false, true};
    BoxLines b = lay_out(text, room, width, false);
    if ((int)b.lines.size() <= most) return b;
    // Short of lines: the paths give way to the words after them, then the end.
    b = lay_out(text, room, width, true);
    if ((int)b.lines.size() <= most) return b;
    std::string rest;
    for (size_t i = most - 1; i < b.lines.size(); i++) rest += (rest.empty() ? "" : " ") + b.lines[i];
    b.lines.resize(most - 1);
    b.lines.push_back(gwx_Shorten(rest, room, width, nullptr));
    b.shortened = true;
    b.ends = false;
    return b;
}

int gwx_BoxLine()
{
    const XFontStruct* f = gwx_app ? gwx_app->gfs.f_struct : nullptr;
    return f ? f->ascent + f->descent + 2 : GWX_BOX_LINE;
}

// The message of an alert, message or dialog box, wrapped to the box's width in as
// many lines as `tall` leaves room for; a line after the first makes the box `line`
// pixels higher. The lines stand left-aligned in a block centred with the offset dx,
// the first at y; a box of several lines is as narrow as they let it be, `least`
// at least. False when the message's end is not shown.
static bool place_message(BoxPlan& p, const char* message, const gwx_Measure& width, int least, int tall,
                          int line, int dx, int y)
{
    const std::string text = printable(text_of(message));
    const int most = std::max(1, (tall - p.h) / std::max(1, line) + 1);
    const BoxLines b = gwx_Wrap(text, p.w - 12, width, most);
    if (b.shortened) p.cut.push_back(text_of(message));
    int m = 0;
    for (const std::string& l : b.lines) m = std::max(m, width(l.c_str()) + 12);
    const int n = (int)b.lines.size();
    if (n > 1) p.w = std::min(p.w, std::max(least, m));
    p.h += (n - 1) * line;
    for (int k = 0; k < n; k++) p.texts.push_back(BoxItem{(p.w - m) / 2 + dx, y + k * line, 0, 0, b.lines[k]});
    return b.ends;
}

// The least width of an alert or message box for its title.
static int title_width(const char* title, const gwx_Measure& width)
{
    return largest({192, chars(title) * 12 + 36, width(title) + 36});
}

static BoxPlan alert_plan(const char* title, const char* message, const gwx_Measure& width, int most, int tall,
                          int line, bool* ends)
{
    BoxPlan p{std::min(message_width(title, message, width, 192), most), 90, {}, {}, {}, {}};
    *ends = place_message(p, message, width, std::min(title_width(title, width), most), tall, line, 5, 27);
    const int W = p.w, by = p.h - 36;
    p.buttons = {button(W / 4 - 30, by, 60, "OK"), button(3 * W / 4 - 42, by, 84, "cancel")};
    return p;
}

BoxPlan gwx_AlertPlan(const char* title, const char* message, const gwx_Measure& width, int most, int tall, int line)
{
    bool ends;
    return alert_plan(title, message, width, most, tall, line, &ends);
}

static BoxPlan message_plan(const char* title, const char* message, const gwx_Measure& width, int most, int tall,
                            int line, bool* ends)
{
    BoxPlan p{std::min(message_width(title, message, width, 192), most), 90, {}, {}, {}, {}};
    *ends = place_message(p, message, width, std::min(title_width(title, width), most), tall, line, 6, 36);
    p.buttons = {button((p.w - 60) / 2, p.h - 36, 60, "OK")};
    return p;
}

BoxPlan gwx_MessagePlan(const char* title, const char* message, const gwx_Measure& width, int most, int tall,
                        int line)
{
    bool ends;
    return message_plan(title, message, width, most, tall, line, &ends);
}

BoxPlan gwx_ParameterPlan(const char* title, const char* value, const gwx_Measure& width, int most)
{
    const std::string v = text_of(value).substr(0, 127);
    const int W = std::min(largest({192, chars(title) * 12 + 60, chars(v.c_str()) * 12 + 180, width(title) + 60,
                                    width(v.c_str()) + 180}),
                           most);
    BoxPlan p{W, 80, {}, {BoxItem{12, 9, W - 24, 22, v}}, {}, {}};
    p.buttons = {button(W / 4 - 24, 49, 48, "OK"), button(2 * W / 3 - 39, 49, 78, "cancel")};
    return p;
}

std::vector<std::string> gwx_SplitLabels(const char* labels)
{
    std::vector<std::string> out;
    const std::string all = text_of(labels);
    for (size_t at = 0; out.size() < 32 && at <= all.size();) {
        size_t bar = std::min(all.find('|', at), all.size());
        out.push_back(printable(all.substr(at, std::min<size_t>(bar - at, 31))));
        at = bar + 1;
    }
    return out;
}

// The buttons stand side by side below the message; the box is wide enough for
// them too, with the margin of 24 pixels they start with on both sides.
BoxPlan gwx_DialogPlan(const char* title, const char* message, const char* labels,
                       const gwx_Measure& width, int most, int tall, int line)
{
    const std::vector<std::string> names = gwx_SplitLabels(labels);
    int run = 0;  // characters before a button, 3 more for each earlier one
    std::vector<BoxItem> buttons;
    for (const auto& s : names) {
        buttons.push_back(BoxItem{24 + 12 * run, 54, 12 * ((int)s.size() + 1), 22, s});
        run += (int)s.size() + 3;
    }
    const int least = 12 * run + 24;
    BoxPlan p{std::max(std::min(message_width(title, message, width, 24), most), least), 90, {}, {}, buttons, {}};
    const int narrow = std::max(std::min(largest({24, chars(title) * 12 + 36, width(title) + 36}), most), least);
    place_message(p, message, width, narrow, tall, line, 5, 27);
    for (BoxItem& b : p.buttons) b.y = p.h - 36;
    return p;
}

BoxPlan gwx_MultiSelPlan(const char* title, const char* const* labels, const gwx_Measure& width, int most)
{
    const int n = entries(labels);
    int W = largest({264, chars(title) * 12 + 36, width(title) + 36});
    for (int i = 0; i < n; i++) W = largest({W, chars(labels[i]) * 12 + 60, width(labels[i]) + 60});
    W = std::min(W, most);
    BoxPlan p{W, 26 * n + 49, {}, {}, {}, {}};
    for (int i = 0; i < n; i++)
        p.buttons.push_back(BoxItem{12, 9 + 26 * i, W - 24, 22, gwx_Shorten(labels[i], W - 60, width, &p.cut)});
    for (const BoxItem& b : {button(W / 4 - 18, p.h - 31, 36, "OK"), button(W / 2 - 24, p.h - 31, 48, "All"),
                             button(3 * W / 4 - 39, p.h - 31, 78, "cancel")})
        p.buttons.push_back(b);
    return p;
}

BoxPlan gwx_SelectPlan(const char* title, const char* const* labels, const gwx_Measure& width, int most)
{
    const int n = entries(labels);
    int W = largest({192, chars(title) * 12 + 36, width(title) + 36});
    for (int i = 0; i < n; i++) W = largest({W, chars(labels[i]) * 12 + 36, width(labels[i]) + 36});
    W = std::min(W, most);
    BoxPlan p{W, 26 * n + 58, {}, {}, {}, {}};
    for (int i = 0; i < n; i++)
        p.buttons.push_back(BoxItem{12, 18 + 26 * i, W - 24, 22, gwx_Shorten(labels[i], W - 36, width, &p.cut)});
    p.buttons.push_back(button((W - 78) / 2, 26 * n + 27, 78, "cancel"));
    return p;
}

// ---- Running a box

static int by_chars(const char* s) { return chars(s) * 12; }

static int by_font(const char* s)
{
    return GWX_TextWidth_Ext(gwx_app->gfs.gc, gwx_app->gfs.f_struct, printable(text_of(s)).c_str());
}

int GWX_BoxShowsWhole(const char* title, const char* message)
{
    if (!gwx_app) return 1;
    bool ends;
    message_plan(title, message, by_font, gwx_BoxRoom(), gwx_BoxHeightRoom(), gwx_BoxLine(), &ends);
    return ends;
}

// The window manager is told the final size, so that it keeps no smaller one.
static void resize(MainWindow* m, int w, int h)
{
    GWX_MoveResizeMainWindow(m, GWX_CENTER, w, h);
    XSizeHints hints{};
    gwx_Position(GWX_CENTER, w, h, gwx_app->sw, gwx_app->sh, &hints.x, &hints.y);
    hints.width = hints.min_width = hints.max_width = w;
    hints.height = hints.min_height = hints.max_height = h;
    hints.flags = PPosition | PSize | PMinSize | PMaxSize;
    GWX_Lock(0);
    XSetWMNormalHints(m->disp, m->win, &hints);
    GWX_Unlock();
    m->w = w;
    m->h = h;
}

int GWX_OpenBox(GWX_Box* b, const gwx_Planner& plan, const char* title, const char* icon)
{
    if (!gwx_app) return 0;
    const BoxPlan first = plan(by_chars);
    XSizeHints hints{};
    if (!GWX_OpenMainWindow(&b->m, GWX_CENTER, first.w, first.h, &hints, title, icon, 1)) return 0;
    // A window destroyed under the box ends it, like a lost connection.
    GWX_SelectInput(&b->m, ExposureMask | StructureNotifyMask);
    b->plan = plan(by_font);
    for (const std::string& t : b->plan.cut) printf("%s: %s\n", title ? title : "", t.c_str());
    for (auto* items : {&b->plan.texts, &b->plan.buttons})
        for (BoxItem& t : *items) t.text = printable(t.text);
    resize(&b->m, b->plan.w, b->plan.h);
    b->fields.resize(b->plan.fields.size());
    for (size_t i = 0; i < b->fields.size(); i++) {
        const BoxItem& f = b->plan.fields[i];
        GWX_CreateEditWindow(&b->m, &b->fields[i], f.x, f.y, f.w, f.h, 2, f.text.c_str(), 0);
    }
    b->buttons.resize(b->plan.buttons.size());
    for (size_t i = 0; i < b->buttons.size(); i++) {
        const BoxItem& u = b->plan.buttons[i];
        GWX_CreateButton(&b->m, &b->buttons[i], u.x, u.y, u.w, u.h, u.text.c_str());
    }
    return 1;
}

void GWX_CloseBox(GWX_Box* b) { GWX_CloseMainWindow(&b->m); }

static void draw(GWX_Box& b)
{
    MainWindow* m = &b.m;
    GWX_Lock(0);
    XSetForeground(m->disp, m->gfs.gc, gwx_app->black);
    for (const BoxItem& t : b.plan.texts)
        XDrawString(m->disp, m->win, m->gfs.gc, t.x, t.y, t.text.c_str(), (int)t.text.size());
    GWX_Unlock();
    for (EditWindow& e : b.fields) GWX_UpdateEditWindow(&e);
    for (Button& u : b.buttons) GWX_UpdateButton(&u);
}

template <class W>
static W* widget_of(std::vector<W>& list, Window w)
{
    for (W& x : list)
        if (x.win == w) return &x;
    return nullptr;
}

int GWX_RunBox(GWX_Box* box, const std::function<int(int)>& ends, int on_return)
{
    GWX_Box& b = *box;
    for (;;) {
        XEvent ev;
        if (!GWX_WaitEvent(&b.m, &ev, b.poll)) {
            // Its server may have gone with the connection: the library's own
            // connection finds out, and its I/O error handler has the last word.
            GWX_Sync_Ext(gwx_app->disp);
            return GWX_BOX_GONE;
        }
        const Window w = ev.xany.window;
        switch (ev.type) {
        case ClientMessage:
            if (GWX_IsCloseRequest(&b.m, &ev)) return GWX_BOX_CLOSED;
            break;
        case DestroyNotify:
            if (ev.xdestroywindow.window == b.m.win) return GWX_BOX_GONE;
            break;
        case Expose:
            if (w == b.m.win && (b.every_expose || ev.xexpose.count == 0)) draw(b);
            break;
        case KeyPress:
            if (EditWindow* e = widget_of(b.fields, w))
                if (GWX_HandleEditWindow(e, &ev.xkey) && on_return) return GWX_BOX_RETURN;
            break;
        case EnterNotify:
        case LeaveNotify:
            if (EditWindow* e = widget_of(b.fields, w)) GWX_CrossEditWindow(e, ev.type);
            break;
        case ButtonPress:
            if (Button* u = widget_of(b.buttons, w)) {
                const int k = (int)(u - b.buttons.data());
                const bool shifted = b.shift2 && (ev.xbutton.state & ShiftMask);
                if (ev.xbutton.button == Button1 && !shifted && GWX_HandleButton(u) == 1 && ends(k)) return k;
            }
            break;
        }
    }
}

static int any(int) { return 1; }

static void copy_back(char* value, int size, const char* text)
{
    if (value && size > 0) snprintf(value, size, "%s", text);
}

// ---- The boxes

int GWX_MultiParBox(const char* title, const char* const* labels, char** values, const int* ro, int size)
{
    GWX_Box b{100, 0, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) {
        return gwx_MultiParPlan(title, labels, values, w, gwx_BoxRoom(), gwx_BoxHeightRoom());
    };
    if (!GWX_OpenBox(&b, plan, title, "MParBox")) return 0;
    for (size_t i = 0; i < b.fields.size(); i++)
        if (ro && ro[i]) GWX_DisableEditWindow(&b.fields[i], 16);
    const bool ok = GWX_RunBox(&b, any, false) == 0;
    if (ok && values)
        for (size_t i = 0; i < b.fields.size(); i++) copy_back(values[i], size, b.fields[i].text);
    GWX_CloseBox(&b);
    return ok;
}

int GWX_AlertAnswer(const char* title, const char* message)
{
    GWX_Box b{200, 1, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) {
        return gwx_AlertPlan(title, message, w, gwx_BoxRoom(), gwx_BoxHeightRoom(), gwx_BoxLine());
    };
    if (!GWX_OpenBox(&b, plan, title, "Alert")) return GWX_BOX_GONE;
    const int r = GWX_RunBox(&b, any, false);
    GWX_CloseBox(&b);
    return r == 0 ? 1 : r == 1 ? 0 : r;
}

int GWX_AlertBox(const char* title, const char* message) { return GWX_AlertAnswer(title, message) == 1; }

int GWX_ParameterBox(const char* title, char* value, int size)
{
    GWX_Box b{100, 1, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) { return gwx_ParameterPlan(title, value, w, gwx_BoxRoom()); };
    if (!GWX_OpenBox(&b, plan, title, "ParBox")) return 0;
    const int r = GWX_RunBox(&b, any, true);
    const bool ok = r == 0 || r == GWX_BOX_RETURN;
    if (ok) copy_back(value, size, b.fields[0].text);
    GWX_CloseBox(&b);
    return ok;
}

void GWX_MessageBox(const char* title, const char* message)
{
    GWX_Box b{200, 1, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) {
        return gwx_MessagePlan(title, message, w, gwx_BoxRoom(), gwx_BoxHeightRoom(), gwx_BoxLine());
    };
    if (!GWX_OpenBox(&b, plan, title, "Message")) return;
    GWX_RunBox(&b, any, false);
    GWX_CloseBox(&b);
}

int GWX_DialogBox(const char* title, const char* message, const char* labels)
{
    GWX_Box b{200, 1, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) {
        return gwx_DialogPlan(title, message, labels, w, gwx_BoxRoom(), gwx_BoxHeightRoom(), gwx_BoxLine());
    };
    if (!GWX_OpenBox(&b, plan, title, "Dialog")) return 0;
    const int k = GWX_RunBox(&b, any, false);
    GWX_CloseBox(&b);
    return k < 0 ? 0 : k + 1;
}

// A click on a check box turns it over; "All" turns every box on, or off when all
// are on already; OK and cancel end the box.
int GWX_MultiSelBox(const char* title, const char* const* labels, int* states, unsigned long colour)
{
    GWX_Box b{200, 1, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) { return gwx_MultiSelPlan(title, labels, w, gwx_BoxRoom()); };
    if (!GWX_OpenBox(&b, plan, title, "MultiSel")) return 0;
    const int n = (int)b.buttons.size() - 3, all = n + 1;
    Button* u = b.buttons.data();
    // The boxes were made as plain buttons; here they become check boxes.
    for (int i = 0; i < n; i++) {
        u[i].mode &= ~0x20;
        u[i].symbol = GWX_DOT;
        u[i].color = colour;
        u[i].status = states ? states[i] : 0;
        GWX_UpdateButton(&u[i]);
    }
    auto ends = [&](int k) {
        if (k != all && k >= n) return true;
        const bool on = std::all_of(u, u + n, [](const Button& x) { return x.status; });
        for (int i = 0; i < n; i++)
            if (i == k || k == all) u[i].status = k == all ? !on : !u[i].status;
        for (int i = 0; i < n; i++) GWX_UpdateButton(&u[i]);
        GWX_ReleaseButton(&u[k]);
        return false;
    };
    const bool ok = GWX_RunBox(&b, ends, false) == n;
    if (ok && states)
        for (int i = 0; i < n; i++) states[i] = u[i].status;
    GWX_CloseBox(&b);
    return ok;
}

int GWX_SelectBox(const char* title, const char* const* labels)
{
    GWX_Box b{100, 1, 0, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) { return gwx_SelectPlan(title, labels, w, gwx_BoxRoom()); };
    if (!GWX_OpenBox(&b, plan, title, "SelectBox")) return -1;
    const int k = GWX_RunBox(&b, any, false);
    const int cancel = (int)b.buttons.size() - 1;
    GWX_CloseBox(&b);
    return k < 0 || k == cancel ? -1 : k;
}
