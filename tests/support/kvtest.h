// Helpers of the program tests: scratch folders, observation files made from the
// bundled samples with lines changed, and runs of the built programs (korvath,
// plenor) with their own environment, standard input, output and exit status.
#pragma once

#include <sys/types.h>

#include <optional>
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

// The text of a file with line edits: each edit replaces the first line that
// begins with its key (a line of its own at the end when none does); an empty text
// removes it.
using edits = std::vector<std::pair<std::string, std::string>>;
std::string altered(const std::string& path, const edits& change);
// A bundled sample observation (VQ_DATA_DIR/<stem>.obs) with line edits.
std::string sample(const std::string& stem, const edits& change = {});
// The number (from 1) of the first line of text that begins with key; 0 for none.
int line_of(const std::string& text, const std::string& key);

struct kvrun {
    int status;        // exit status, -1 when the program did not end normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Standard input of a run: a text, or none (the descriptor closed).
using input = std::optional<std::string>;

// Starts prog with args in dir as run_program() below does, standard input from
// the input given, output and errors into dir/.out and dir/.err; the child's pid.
// space, when given, limits the program's address space (bytes, setrlimit RLIMIT_AS).
pid_t kvstart(const std::vector<std::string>& args, const kvdir& dir, const input& in = "",
              const edits& env = {}, const std::string& prog = KORVATH_BIN, size_t space = 0);

// Waits for a program started with kvstart and collects what it did.
kvrun kvwait(pid_t pid, const kvdir& dir);

// Runs prog with args in dir, the bundled data found through OPTICDEF and CUTDEF,
// observation files along dir and then the bundled data, no downloads, no signing
// key, no display and the extra environment variables given (a value of "-" unsets
// the variable).
kvrun run_program(const std::string& prog, const std::vector<std::string>& args, const kvdir& dir,
                  const input& in = "", const edits& env = {});

// The built korvath and plenor (prog: a link to the built one under another name).
kvrun korvath(const std::vector<std::string>& args, const kvdir& dir, const input& in = "",
              const edits& env = {}, const std::string& prog = KORVATH_BIN, size_t space = 0);
kvrun plenor(const std::vector<std::string>& args, const kvdir& dir, const input& in = "",
             const edits& env = {}, const std::string& prog = PLENOR_BIN);

// The names of the bundled sample observations.
const std::vector<std::string>& samples();
