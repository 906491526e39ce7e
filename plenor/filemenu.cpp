// The File menu and the test builds' Exit button: saving the observation where it
// came from under its eight-character name, and leaving the window with or
// without saving.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/strutil.h"
#include "designer.h"

namespace {

enum { FILE_SAVE, FILE_SAVEAS, FILE_DUMMY, FILE_DONE, FILE_KILL, FILE_EXIT };

// The folder of the file being edited, its eight-character name and ".obs".
std::string target(const Obf* f)
{
    std::string dir(f->filename, filenamloc(f->filename) - f->filename);
    return dir + std::string(f->obs->fname, strnlen(f->obs->fname, FNAME_LEN)) + ".obs";
}

void save(Obf* f, const std::string& path)
{
    if (!f->obs->fname[0]) {
        save_as(f, path);
        return;
    }
    printf(" == Writing to \"%s\"\n", path.c_str());
    if (path.size() >= sizeof f->filename) {
        printf(" ** Path \"%s\" is too long: %zu bytes or more.\n", path.c_str(), sizeof f->filename);
    } else {
        snprintf(f->filename, sizeof f->filename, "%s", path.c_str());
        if (writeobs(f->filename, f->obs)) {
            f->changed = 0;
            ++cur.writ;
            return;
        }
    }
    GWX_MessageBox("Error Alert", strfmt(" !! File not written to \"%s\"", path.c_str()).c_str());
}

}  // namespace

void handle_iqmenu(void* menu)
{
    Obf* f = dw.Gob;
    if (!f || !f->obs) return;
    if (take_texts()) f->changed = 1;
    const std::string path = target(f);
    if (run.IMAGUI) {
        dw.done = 1;
        return;
    }
    switch (static_cast<Menu*>(menu)->sel) {
    case FILE_SAVE: save(f, path); break;
    case FILE_SAVEAS: save_as(f, path); break;
    case FILE_DONE:
        dw.done = 1;
        save(f, path);
        break;
    case FILE_KILL: dw.done = 1; break;
    case FILE_EXIT:
        dw.done = 1;
        if (f->changed && GWX_AlertBox("Auto Save", "Data changed.  Save?")) {
            fprintf(stderr, " !!Automatic file save.\n");
            save(f, path);
        }
        break;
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
