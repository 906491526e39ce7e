// A temporary directory for one test, removed with everything in it afterwards, and
// a stay in a directory for code that works in the current one.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

class scratchdir {
public:
    scratchdir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vqtest_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~scratchdir()
    {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    scratchdir(const scratchdir&) = delete;
    scratchdir& operator=(const scratchdir&) = delete;

    const std::string& path() const { return root_; }
    std::string path(const std::string& rel) const { return root_ + "/" + rel; }

    // Writes text (bytes as given) to rel, making its directories; returns the path.
    std::string write(const std::string& rel, const std::string& text) const
    {
        std::string p = path(rel);
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string mkdir(const std::string& rel) const
    {
        std::filesystem::create_directories(path(rel));
        return path(rel);
    }

private:
    std::string root_;
};

// The current directory is d for the lifetime of this record.
struct indir {
    std::string back = std::filesystem::current_path().string();
    explicit indir(const std::string& d) { std::filesystem::current_path(d); }
    ~indir() { std::filesystem::current_path(back); }
    indir(const indir&) = delete;
    indir& operator=(const indir&) = delete;
};
