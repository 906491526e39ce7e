// The File menu and the test builds' Exit button: saving the observation where it
// came from under its eight-character name or under a name asked for, and leaving
// the window with or without saving.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/strutil.h"
#include "designer.h"

namespace {

// A path the Obf cannot hold is refused, never cut.
void too_long(const std::string& path)
{
    printf(" ** Path \"%s\" is too long: %zu bytes or more.\n", path.c_str(), sizeof(Obf::filename));
}

bool fits(const std::string& path)
{
    if (path.size() < sizeof(Obf::filename)) return true;
    too_long(path);
    return false;
}

void not_written(const std::string& path)
{
    GWX_MessageBox("Error Alert", strfmt(" !! File not written to \"%s\"", path.c_str()).c_str());
}

// The observation's eight-character name.
std::string name_of(const Obs* a) { return std::string(a->fname, strnlen(a->fname, FNAME_LEN)); }

bool overwrite(const std::string& name)
{
    return GWX_AlertBox("Overwrite File Alert", strfmt("File \"%s\" exists!  Overwrite?", name.c_str()).c_str());
}

// A save onto the file whose lines were not taken as written, through any of its
// names, writes the values shown over them: only when the astronomer says so.
bool over_refused(const std::string& path)
{
    if (cur.refused.empty() || !same_file(path, cur.refused_in)) return true;
    const char* title = "Refused Lines Alert";
    return GWX_AlertBox(title, refused_box_text(title, "Save the values shown over ", "?").c_str());
}

// Where the name for a save came from: the observation's own (Save, SavExit, Exit,
// the generator button) or the Save As box.
enum saveway { NAMED, ASKED };

// Writes f to path, which becomes its file. What refuses the save comes first, then
// the questions: a file there replaced only when the "Overwrite File Alert" says so
// (one that is not the observation's own; any file, for Save As), refused lines only
// when the "Refused Lines Alert" says so, and the WARNINGs. A name asked for
// becomes the observation's once the questions are answered; " == Writing to" is
// said for a save under its own name when the write goes ahead.
saved write_to(Obf* f, const std::string& path, saveway way, const std::string& asked = "")
{
    if (!fits(path) || save_refused(path.c_str(), f->obs)) {
        not_written(path);
        return SAVE_FAILED;
    }
    const std::string file = file_of(path.c_str());
    const bool other = way == ASKED ? access(path.c_str(), F_OK) == 0 : !file.empty() && file != cur.own;
    if (other && !overwrite(way == ASKED ? asked : name_of(f->obs))) return SAVE_DECLINED;
    if (!over_refused(path)) return SAVE_DECLINED;
    if (way == ASKED) {
        snprintf(f->obs->fname, sizeof f->obs->fname, "%s", asked.c_str());
        refresh_field(datafile);
    }
    if (!save_warned(f->obs)) {
        not_written(path);
        return SAVE_FAILED;
    }
    if (way == NAMED) printf(" == Writing to \"%s\"\n", path.c_str());
    if (!write_obs(path.c_str(), f->obs)) {
        not_written(path);
        return SAVE_FAILED;
    }
    snprintf(f->filename, sizeof f->filename, "%s", path.c_str());
    cur.own = file_of(path.c_str());
    if (same_file(path, cur.refused_in)) cur.refused.clear();
    f->changed = 0;
    ++cur.writ;
    return SAVED;
}

// Save under the observation's name; without one, the Save As box.
saved save(Obf* f, const std::string& path)
{
    if (!f->obs->fname[0]) return save_as(f, path);
    return write_to(f, path, NAMED);
}

// "  Exit": an unchanged observation leaves at once; else the "Auto Save" question.
// Its window closed by the window manager is "not now": back to the window.
void leave(Obf* f, const std::string& path)
{
    if (!f->changed) {
        dw.done = 1;
        return;
    }
    switch (GWX_AlertAnswer("Auto Save", "Data changed.  Save?")) {
    case 0: dw.done = 1; break;
    case 1:
        fprintf(stderr, " !!Automatic file save.\n");
        if (save(f, path) == SAVED) dw.done = 1;
        break;
    default: break;
    }
}

}  // namespace

std::string target(const Obf* f)
{
    std::string dir(f->filename, filenamloc(f->filename) - f->filename);
    return dir + name_of(f->obs) + ".obs";
}

saved save_to(Obf* f, const std::string& path) { return write_to(f, path, NAMED); }

saveas_target saveas_of(const std::string& answer)
{
    saveas_target t;
    t.name = std::string(getfilenam(answer.c_str())).substr(0, FNAME_LEN);
    if (t.name.empty()) return t;
    const size_t dir = filenamloc(answer.c_str()) - answer.c_str();
    t.path = answer.substr(0, dir) + t.name + ".obs";
    return t;
}

saved save_answer(Obf* f, const char* answer)
{
    const saveas_target t = saveas_of(answer);
    fprintf(stderr, " !From request %s at %s got filename %s\n", answer, filenamloc(answer), t.name.c_str());
    if (t.name.empty()) {
        const char* why = "No Save -- NULL Data File not allowed.";
        fprintf(stderr, "%s\n", why);
        GWX_MessageBox("No Save Done", why);
        return SAVE_FAILED;
    }
    fprintf(stderr, " !File %s part of spec: %s\n", filenamloc(t.path.c_str()), t.path.c_str());
    return write_to(f, t.path, ASKED, t.name);
}

saved save_as(Obf* f, const std::string& path)
{
    char answer[ZEL_ANSWER];
    snprintf(answer, sizeof answer, "%s", path.c_str());
    const int r = ZEL_DialogBox("Save As", "Filespec to save data into:", answer);
    if (r == ZEL_CUT) {
        // Only the start of what was typed is known: that much is named.
        const std::string start = std::string(answer) + "...";
        too_long(start);
        not_written(start);
        return SAVE_FAILED;
    }
    return r ? save_answer(f, answer) : SAVE_DECLINED;
}

void handle_iqmenu(void* menu) { file_choose(static_cast<Menu*>(menu)->sel); }

void file_choose(int e)
{
    Obf* f = dw.Gob;
    if (!f || !f->obs) return;
    if (run.IMAGUI || e == FILE_KILL) {
        dw.done = 1;
        return;
    }
    // A number typed that its field refuses stops the way out, the text left typed.
    const taken t = take_texts();
    if (t == TAKE_REFUSED) return;
    if (t == TAKE_EDITED) f->changed = 1;
    const std::string path = target(f);
    switch (e) {
    case FILE_SAVE: save(f, path); break;
    case FILE_SAVEAS: save_as(f, path); break;
    case FILE_DONE: {
        // The window is left with the edits on disk, or with none to lose; a question
        // answered with cancel keeps it.
        const bool changed = f->changed;
        const saved s = save(f, path);
        if (s == SAVED || (s == SAVE_FAILED && !changed)) dw.done = 1;
        break;
    }
    case FILE_EXIT: leave(f, path); break;
    default: break;
    }
}

void handle_button(void* button)
{
    Button* b = static_cast<Button*>(button);
    if (b == dw.but[killfld].bu) dw.done = 1;
    else object_files();
    GWX_ReleaseButton(b);
}

// ---- The file-name box

BoxPlan zel_plan(const char* title, const char* text, const char* answer, const gwx_Measure& width, int most)
{
    const int ph = static_cast<int>(6 * Vunit), pw = static_cast<int>(4 * Hunit);
    const int fh = ph + 6, ty = ph / 2 + ph, fy = ph / 2 + 2 * ph, by = ph / 2 + 4 * ph + 6;
    const int okw = 4 * pw, cancelw = 6 * pw + pw / 2;
    auto len = [](const char* s) { return static_cast<int>(strlen(s)); };
    const int w = std::min(std::max({16 * pw, pw * (len(title) + 3), pw * (len(answer) + 15), pw * (len(text) + 1),
                                     width(title) + 3 * pw, width(answer) + 15 * pw, width(text) + pw}),
                           most);
    BoxPlan p{w, 5 * ph + 2 * (ph / 2) + 12, {}, {}, {}, {}};
    const std::string shown = gwx_Shorten(text, w - pw, width, &p.cut);
    p.texts.push_back(BoxItem{(w - width(shown.c_str())) / 2 + 5, ty, 0, 0, shown});
    p.fields.push_back(BoxItem{pw, fy, w - 2 * pw, fh, answer});
    p.buttons.push_back(BoxItem{w / 4 - okw / 2, by, okw, fh, "OK"});
    p.buttons.push_back(BoxItem{2 * w / 3 - cancelw / 2, by, cancelw, fh, "cancel"});
    return p;
}

int ZEL_DialogBox(const char* title, const char* text, char* answer)
{
    GWX_Box b{100, 1, 1, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) { return zel_plan(title, text, answer, w, gwx_BoxRoom()); };
    if (!GWX_OpenBox(&b, plan, title, "ParBox")) return 0;
    const int r = GWX_RunBox(&b, [](int) { return 1; }, true);
    const bool ok = r == 0 || r == GWX_BOX_RETURN;
    if (ok) snprintf(answer, ZEL_ANSWER, "%s", b.fields[0].text);
    const bool cut = b.fields[0].lost > 0;
    GWX_CloseBox(&b);
    return !ok ? 0 : cut ? ZEL_CUT : 1;
}
