/*
 * Whole files are read and written in binary mode, so the bytes stay exactly as given. A scratch
 * folder is made by mkdtemp and removed with all its contents when its record ends. indir changes
 * the current folder and puts the earlier one back on destruction. Destructors pass an error_code
 * to the filesystem calls, so a failed clean-up never throws.
 */
#include "scratchdir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void spill(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::vector<std::string> lines_of(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::vector<std::string> v;
    for (std::string l; std::getline(f, l);) v.push_back(l);
    return v;
}

scratchdir::scratchdir(const std::string& base)
{
    // A relative base resolves against the current folder: "tmp" gives <cwd>/tmp/scrXXXXXX, whose
    // six X mkdtemp replaces in place.
    std::string pattern = ((base.empty() ? fs::current_path() : fs::absolute(base)) / "scrXXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder under " + pattern);
    root_ = pattern;
}

scratchdir::~scratchdir()
{
    std::error_code ec;
    // Files already gone, or a folder that cannot be removed, leave ec set and are ignored.
    fs::remove_all(root_, ec);
}

bool scratchdir::has(const std::string& rel) const
{
    std::error_code ec;
    return fs::exists(path(rel), ec);
}

std::string scratchdir::write(const std::string& rel, const std::string& text) const
{
    std::string p = path(rel);
    // Missing folders are made first: "a/b/c.txt" creates a and a/b.
    fs::create_directories(fs::path(p).parent_path());
    spill(p, text);
    return p;
}

std::string scratchdir::mkdir(const std::string& rel) const
{
    fs::create_directories(path(rel));
    return path(rel);
}

indir::indir(const std::string& d) : back(fs::current_path().string())
{
    // back was taken in the initializer, before this change, so the destructor can return there.
    fs::current_path(d);
}

indir::~indir()
{
    std::error_code ec;
    fs::current_path(back, ec);
}
