// Files of the tests: whole files read and written, a scratch folder for one test
// (removed with everything in it afterwards), and a stay in a folder for code that
// works in the current one. Scratch folders are made under the current folder,
// which is the test program's own folder in the build tree: a test leaves nothing
// in the system's temporary folder.
#pragma once

#include <string>
#include <vector>

// The bytes of a file; "" when it cannot be read.
std::string slurp(const std::string& path);
// The file made (or emptied) and given exactly these bytes.
void spill(const std::string& path, const std::string& bytes);
// The lines of a file, without their newlines.
std::vector<std::string> lines_of(const std::string& path);

class scratchdir {
public:
    // A fresh folder under base (the current folder when empty).
    explicit scratchdir(const std::string& base = "");
    ~scratchdir();
    scratchdir(const scratchdir&) = delete;
    scratchdir& operator=(const scratchdir&) = delete;

    const std::string& path() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }
    std::string at(const std::string& rel) const { return path(rel); }
    bool has(const std::string& rel) const;

    // Writes text (bytes as given) to rel, making its folders; returns the path.
    std::string write(const std::string& rel, const std::string& text) const;
    std::string mkdir(const std::string& rel) const;

private:
    std::string root_;
};

// The program tests' scratch folder, its path a field.
struct kvdir : scratchdir {
    const std::string path = scratchdir::path();
};

// The current folder is d for the lifetime of this record.
struct indir {
    std::string back;
    explicit indir(const std::string& d);
    ~indir();
    indir(const indir&) = delete;
    indir& operator=(const indir&) = delete;
};

// A scratch folder that is the current folder for its lifetime; home is the folder
// it was made in.
struct workdir : kvdir {
    indir here{path};
    const std::string home = here.back;
};
