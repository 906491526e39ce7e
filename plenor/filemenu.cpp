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

// Writes f to path, which becomes its file; an "Error Alert" box when it fails.
bool write_to(Obf* f, const std::string& path)
{
    if (fits(path) && writeobs(path.c_str(), f->obs)) {
        snprintf(f->filename, sizeof f->filename, "%s", path.c_str());
        cur.own = file_of(path.c_str());
        f->changed = 0;
        ++cur.writ;
        return true;
    }
    not_written(path);
    return false;
}

// The observation's eight-character name.
std::string name_of(const Obs* a) { return std::string(a->fname, strnlen(a->fname, FNAME_LEN)); }

bool overwrite(const std::string& name)
{
    return GWX_AlertBox("Overwrite File Alert", strfmt("File \"%s\" exists!  Overwrite?", name.c_str()).c_str());
}

bool save(Obf* f, const std::string& path)
{
    if (!f->obs->fname[0]) return save_as(f, path);
    printf(" == Writing to \"%s\"\n", path.c_str());
    return save_to(f, path);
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
        if (save(f, path)) dw.done = 1;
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

bool save_to(Obf* f, const std::string& path)
{
    // A name typed over another observation's must not replace its file unasked.
    const std::string file = file_of(path.c_str());
    if (!file.empty() && file != cur.own && !overwrite(name_of(f->obs))) return false;
    return write_to(f, path);
}

saveas_target saveas_of(const std::string& answer)
{
    saveas_target t;
    t.name = std::string(getfilenam(answer.c_str())).substr(0, FNAME_LEN);
    if (t.name.empty()) return t;
    const size_t dir = filenamloc(answer.c_str()) - answer.c_str();
    t.path = answer.substr(0, dir) + t.name + ".obs";
    return t;
}

bool save_answer(Obf* f, const char* answer)
{
    const saveas_target t = saveas_of(answer);
    fprintf(stderr, " !From request %s at %s got filename %s\n", answer, filenamloc(answer), t.name.c_str());
    if (t.name.empty()) {
        const char* why = "No Save -- NULL Data File not allowed.";
        fprintf(stderr, "%s\n", why);
        GWX_MessageBox("No Save Done", why);
        return false;
    }
    fprintf(stderr, " !File %s part of spec: %s\n", filenamloc(t.path.c_str()), t.path.c_str());
    if (!fits(t.path)) {
        not_written(t.path);
        return false;
    }
    if (access(t.path.c_str(), F_OK) == 0 && !overwrite(t.name)) return false;
    snprintf(f->obs->fname, sizeof f->obs->fname, "%s", t.name.c_str());
    refresh_field(datafile);
    return write_to(f, t.path);
}

bool save_as(Obf* f, const std::string& path)
{
    char answer[ZEL_ANSWER];
    snprintf(answer, sizeof answer, "%s", path.c_str());
    const int r = ZEL_DialogBox("Save As", "Filespec to save data into:", answer);
    if (r == ZEL_CUT) {
        // Only the start of what was typed is known: that much is named.
        const std::string start = std::string(answer) + "...";
        too_long(start);
        not_written(start);
        return false;
    }
    return r && save_answer(f, answer);
}

void handle_iqmenu(void* menu) { file_choose(static_cast<Menu*>(menu)->sel); }

void file_choose(int e)
{
    Obf* f = dw.Gob;
    if (!f || !f->obs) return;
    if (take_texts()) f->changed = 1;
    const std::string path = target(f);
    if (run.IMAGUI) {
        dw.done = 1;
        return;
    }
    switch (e) {
    case FILE_SAVE: save(f, path); break;
    case FILE_SAVEAS: save_as(f, path); break;
    case FILE_DONE:
        // The window is left only with the edits on disk: a failed save keeps it.
        if (save(f, path)) dw.done = 1;
        break;
    case FILE_KILL: dw.done = 1; break;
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

BoxPlan zel_plan(const char* title, const char* text, const char* answer, const gwx_Measure& width)
{
    const int ph = static_cast<int>(6 * Vunit), pw = static_cast<int>(4 * Hunit);
    const int fh = ph + 6, ty = ph / 2 + ph, fy = ph / 2 + 2 * ph, by = ph / 2 + 4 * ph + 6;
    const int okw = 4 * pw, cancelw = 6 * pw + pw / 2;
    auto len = [](const char* s) { return static_cast<int>(strlen(s)); };
    const int w = std::max({16 * pw, pw * (len(title) + 3), pw * (len(answer) + 15), pw * (len(text) + 1),
                            width(title) + 3 * pw, width(answer) + 15 * pw, width(text) + pw});
    BoxPlan p{w, 5 * ph + 2 * (ph / 2) + 12, {}, {}, {}};
    p.texts.push_back(BoxItem{(w - width(text)) / 2 + 5, ty, 0, 0, text});
    p.fields.push_back(BoxItem{pw, fy, w - 2 * pw, fh, answer});
    p.buttons.push_back(BoxItem{w / 4 - okw / 2, by, okw, fh, "OK"});
    p.buttons.push_back(BoxItem{2 * w / 3 - cancelw / 2, by, cancelw, fh, "cancel"});
    return p;
}

int ZEL_DialogBox(const char* title, const char* text, char* answer)
{
    GWX_Box b{100, 1, 1, {}, {}, {}, {}};
    auto plan = [&](const gwx_Measure& w) { return zel_plan(title, text, answer, w); };
    if (!GWX_OpenBox(&b, plan, title, "ParBox")) return 0;
    const int r = GWX_RunBox(&b, [](int) { return 1; }, true);
    const bool ok = r == 0 || r == GWX_BOX_RETURN;
    if (ok) snprintf(answer, ZEL_ANSWER, "%s", b.fields[0].text);
    const bool cut = b.fields[0].lost > 0;
    GWX_CloseBox(&b);
    return !ok ? 0 : cut ? ZEL_CUT : 1;
}
