// Helpers of the generator tests: scratch folders, observation files made from the
// bundled samples with lines changed, and runs of the built korvath program with
// its own environment, standard input, output and exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

// A fresh folder under the working directory, removed with its content at the end.
struct kvdir {
    std::string path;
    kvdir();
    ~kvdir();
    kvdir(const kvdir&) = delete;
    kvdir& operator=(const kvdir&) = delete;
    std::string at(const std::string& name) const { return path + "/" + name; }
    bool has(const std::string& name) const;
};

std::string slurp(const std::string& path);
void spill(const std::string& path, const std::string& text);

// A bundled sample observation with line edits: each edit replaces the line that
// begins with its key (a line of its own when none does); an empty text removes it.
using edits = std::vector<std::pair<std::string, std::string>>;
std::string sample(const std::string& stem, const edits& change = {});

struct kvrun {
    int status;        // exit status, -1 when the program did not end normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Starts korvath with args in dir as korvath() below does, standard input from the
// text input, output and errors into dir/.out and dir/.err; the child's pid.
pid_t kvstart(const std::vector<std::string>& args, const kvdir& dir, const std::string& input = "",
              const edits& env = {}, const std::string& prog = KORVATH_BIN, size_t space = 0);

// Runs korvath with args in dir, the bundled data found through OPTICDEF and
// CUTDEF, observation files along dir and then the bundled data, no downloads and
// the extra environment variables given (a value of "-" unsets the variable);
// prog is the program's path (a link to the built one under another name); space,
// when given, limits the program's address space (bytes, setrlimit RLIMIT_AS).
kvrun korvath(const std::vector<std::string>& args, const kvdir& dir, const std::string& input = "",
              const edits& env = {}, const std::string& prog = KORVATH_BIN, size_t space = 0);

// The names of the bundled sample observations.
const std::vector<std::string>& samples();
