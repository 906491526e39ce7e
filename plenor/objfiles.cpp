// The box of the observation's object files: one row a file and spare rows for new
// ones; what the user leaves in the rows becomes the list.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/getdata.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "designer.h"

namespace {

constexpr int SPARE = 3;      // rows of a single blank
constexpr int WIDENER = 16;   // blanks of the last row, which widens the fields

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

}  // namespace

std::vector<std::string> objfile_rows(const Obs* a)
{
    std::vector<std::string> rows;
    for (namlist* n : members(a->objfiles)) rows.push_back(n->name ? n->name : "");
    rows.insert(rows.end(), SPARE, " ");
    rows.push_back(std::string(WIDENER, ' '));
    return rows;
}

bool take_objfile_rows(Obs* a, const std::vector<std::string>& rows)
{
    const std::vector<namlist*> files = members(a->objfiles);
    bool changed = false;
    for (size_t i = 0; i < rows.size() && !changed; ++i)
        changed = i < files.size() ? rows[i] != (files[i]->name ? files[i]->name : "") : !blank(rows[i]);
    if (!changed) return false;
    a->objfiles = kill_name(a->objfiles);
    forget_objfile_at(a);
    for (const std::string& r : rows) {
        std::vector<char> t(r.begin(), r.end());
        t.push_back('\0');
        trims(t.data(), GD_DELIM);
        a->objfiles = pushtxt(t.data(), a->objfiles);
    }
    return true;
}

void object_files()
{
    Obf* f = dw.Gob;
    if (!f || !f->obs) return;
    printf(" .. Handle object list\n");
    const std::vector<std::string> shown = objfile_rows(f->obs);
    const size_t n = shown.size();
    std::vector<std::vector<char>> rows(n, std::vector<char>(OBJROW, '\0'));
    std::vector<char*> values;
    std::vector<const char*> labels(n, " ");
    labels.push_back("");  // the end of the rows
    for (size_t i = 0; i < n; ++i) {
        snprintf(rows[i].data(), OBJROW, "%s", shown[i].c_str());
        values.push_back(rows[i].data());
    }
    values.push_back(nullptr);
    const std::vector<int> ro(n + 1, 0);
    if (!GWX_MultiParBox("Object Files", labels.data(), values.data(), ro.data(), OBJROW)) return;
    std::vector<std::string> answer;
    for (const auto& r : rows) answer.push_back(r.data());
    if (!take_objfile_rows(f->obs, answer)) return;
    f->changed = 1;
    sky_objects_changed();
}
