// Inputs of the rows: bundled files with line edits, written into the row's folder.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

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
