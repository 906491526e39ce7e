// Inputs of the rows: bundled files with line edits, written into the row's folder.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "kvtest.h"

namespace rows {

// The bundled sample stem written as <name>.obs (stem when name is empty) with
// line edits.
inline std::function<void(const kvdir&)> obs(const std::string& stem, const edits& change,
                                             const std::string& name = "")
{
    return [=](const kvdir& d) { spill(d.at((name.empty() ? stem : name) + ".obs"), sample(stem, change)); };
}

// A bundled data file written into the folder with line edits, where the programs
// find it before the bundled one.
inline std::function<void(const kvdir&)> data(const std::string& file, const edits& change)
{
    return [=](const kvdir& d) { spill(d.at(file), altered(std::string(VQ_DATA_DIR) + "/" + file, change)); };
}

// The place the list reader names: "<list> line <n>." of the line of the bundled
// list that begins with key.
inline std::string list_at(const std::string& list, const std::string& key)
{
    return "/" + list + " line " + std::to_string(line_of(slurp(std::string(VQ_DATA_DIR) + "/" + list), key)) +
           ".\n";
}

// Both preparations, in this order.
inline std::function<void(const kvdir&)> both(std::function<void(const kvdir&)> a,
                                              std::function<void(const kvdir&)> b)
{
    return [=](const kvdir& d) { a(d); b(d); };
}

// The preparation, then the file of the folder made unreadable (for a run whose file
// modes hold).
inline std::function<void(const kvdir&)> unreadable(std::function<void(const kvdir&)> make,
                                                    const std::string& file)
{
    return [=](const kvdir& d) { make(d); chmod(d.at(file).c_str(), 0); };
}

// voran01 with its second list, of the alignment stars, in a form that opens but
// gives no object: the list's name on its OBJFILE line, how the reader tells it
// (after " ** Object file <list> ") and what it held; the names of its rows.
struct void_list {
    const char* what;      // korvath without an answer
    const char* answered;  // korvath answered yes
    const char* refresh;   // the designer's refresh
    std::function<void(const kvdir&)> prepare;
    std::string list;
    edits change;  // of voran01.obs
    std::string told;
    std::string held;
};

inline std::vector<void_list> void_lists()
{
    const auto stars = [](const std::string& text) {
        return both(obs("voran01", {}), [text](const kvdir& d) { spill(d.at("voran01s.cat"), text); });
    };
    const edits mem = {{"OBJFILE  voran01s.cat", "OBJFILE  /proc/self/mem"}};
    const std::string none = "2 records, none read: ";
    return {
        {"a second list empty", "a second list empty, answered yes", "refresh of a second list empty", stars(""),
         "voran01s.cat", {}, "gives no object: empty", "empty"},
        {"a second list of comments only", "a second list of comments only, answered yes",
         "refresh of a second list of comments only", stars("!= alignment stars to come\n# name RA Dec\n"),
         "voran01s.cat", {}, "gives no object: only comments", "only comments"},
        {"a second list saved by a spreadsheet", "a second list saved by a spreadsheet, answered yes",
         "refresh of a second list saved by a spreadsheet",
         stars("*v1s01,03:33:15.20,-27:47:23.9,16.2\n*v1s02,03:33:09.90,-27:41:48.2,17.4\n"), "voran01s.cat", {},
         "gives no object: " + none + "fields separated by commas or semicolons",
         none + "fields separated by commas or semicolons"},
        {"a second list without record marks", "a second list without record marks, answered yes",
         "refresh of a second list without record marks",
         stars("v1s01 03:33:15.20 -27:47:23.9\nv1s02 03:33:09.90 -27:41:48.2\n"), "voran01s.cat", {},
         "gives no object: " + none + "records without a mark @, * or A",
         none + "records without a mark @, * or A"},
        {"a second list of names cut by a comment mark", "a second list of names cut by a comment mark, answered yes",
         "refresh of a second list of names cut by a comment mark",
         stars("*v1s#01 03:33:15.20 -27:47:23.9\n*v1s #02 03:33:09.90 -27:41:48.2\n"), "voran01s.cat", {},
         "gives no object: " + none + "records cut by a comment mark '!' or '#'",
         none + "records cut by a comment mark '!' or '#'"},
        {"a second list whose read fails", "a second list whose read fails, answered yes",
         "refresh of a second list whose read fails", obs("voran01", mem), "/proc/self/mem", mem,
         "cannot be read: Input/output error", "read failed: Input/output error"},
    };
}

// The optical definition with the camera of the TELK3 samples' instrument misspelt,
// and what the programs say of it as they load it.
const edits UNNAMED_CAMERA = {{"Instrument TELK3_NOR", "Instrument TELK3_NOR TELK_coll GRISM TELK3_camx TELK3_det"}};
constexpr char UNNAMED_LOADED[] = "opticdef.dat line 111: instrument \"TELK3_NOR\" has a member that names no "
                                  "element; observations that use it are refused: TELK3_camx.\n";

// The optical definition with a camera of focal length 0, and the line that names it.
inline edits blind_camera(const std::string& camera)
{
    return {{"Camera " + camera + " ", "Camera " + camera + " 0"}};
}
inline int camera_line(const std::string& camera)
{
    return line_of(slurp(std::string(VQ_DATA_DIR) + "/opticdef.dat"), "Camera " + camera + " ");
}
// What the programs say of it as they load it.
inline std::string blind_camera_loaded(const std::string& camera)
{
    return "opticdef.dat line " + std::to_string(camera_line(camera)) +
           ": camera without focal length; observations whose instrument holds it are refused: " + camera + ".\n";
}

}  // namespace rows
