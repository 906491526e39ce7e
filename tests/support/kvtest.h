// Helpers of the program tests: observation files made from the bundled samples
// with lines changed, and runs of the built programs (korvath, brenlow, plenor) with
// their own environment, standard input, output and exit status. Scratch folders
// and whole files: scratchdir.h.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scratchdir.h"

// The text of a file with line edits: each edit replaces the first line that
// begins with its key (a line of its own at the end when none does); an empty text
// removes it.
using edits = std::vector<std::pair<std::string, std::string>>;
std::string altered(const std::string& path, const edits& change);
// A bundled sample observation (VQ_DATA_DIR/<stem>.obs) with line edits.
std::string sample(const std::string& stem, const edits& change = {});
// The number (from 1) of the first line of text that begins with key; 0 for none.
int line_of(const std::string& text, const std::string& key);
// Field k (from 0, split at blanks) of the first line of text that begins with the
// keyword and a blank (an SMDF's "SLIT", "HOLE", "AREA"), and the text with that
// field replaced by value (the line's fields joined by single blanks).
std::string fieldof(const std::string& text, size_t k, const std::string& keyword = "SLIT");
std::string withfield(const std::string& text, size_t k, const std::string& value,
                      const std::string& keyword = "SLIT");

struct kvrun {
    int status;        // exit status, -1 when the program did not end normally
    std::string out;   // standard output
    std::string err;   // standard error
};

// Standard input of a run: a text, or none (the descriptor closed).
using input = std::optional<std::string>;

// One run of a built program: prog with args in folder, standard input from in,
// output and errors into folder/.out and folder/.err (both into .out when merged),
// in the test environment: the bundled data found through OPTICDEF and CUTDEF,
// observation files along folder and then the bundled data, no downloads, no
// signing key, no display, and the changes of env on top (a value of "-" unsets
// the variable). space, when given, limits the program's address space (bytes,
// setrlimit RLIMIT_AS). With modes, file modes hold for the run, root's included
// (filemodes.h); the run ends with 126 when they cannot be made to.
struct launch {
    std::string prog;
    std::vector<std::string> args;
    std::string folder;
    input in = "";
    edits env = {};
    size_t space = 0;
    bool merged = false;
    bool modes = false;
};

// The changes of env that stop a run's clock at a moment (faketime's library
// preloaded; the moment as "YYYY-MM-DD hh:mm:ss"), the same for every run
// unless given: two runs write the same time stamps however far apart they start.
extern const char* const FROZEN_AT;
edits frozen_clock(const std::string& at = FROZEN_AT);

// Two moments of one minute whose stamps ("261215.889", "261215.88I") engrave far
// apart: the edge of a VORAN mask cut at each differs by some hundred bytes.
extern const char* const HEAVY_AT;
extern const char* const LIGHT_AT;

// While one lives, each run started without a clock of its own (no FAKETIME in its
// env) has its clock stopped at the next of the moments, round and round: the clock
// moves between a test's runs as on a loaded machine, and whatever the test
// compares of two such runs must not hang on their time stamps.
class moving_clock {
public:
    explicit moving_clock(std::vector<std::string> moments = {HEAVY_AT, LIGHT_AT});
    ~moving_clock();
    moving_clock(const moving_clock&) = delete;
    moving_clock& operator=(const moving_clock&) = delete;
};

// The lines of a G-code file that the run's clock does not touch, each ended by
// LF: those before its first label and its estimate, which engrave and time the
// stamp or the day, without the stamp's own line, the second.
std::string unstamped(const std::string& gcode);

// Starts a run; the child's pid.
pid_t start_program(const launch& l);
// Waits for a run started in folder and collects what it did; its stream files go.
kvrun wait_program(pid_t pid, const std::string& folder);
kvrun run_program(const launch& l);

// The same for a run in the scratch folder dir.
pid_t kvstart(const std::vector<std::string>& args, const kvdir& dir, const input& in = "",
              const edits& env = {}, const std::string& prog = KORVATH_BIN, size_t space = 0);
kvrun kvwait(pid_t pid, const kvdir& dir);
kvrun run_program(const std::string& prog, const std::vector<std::string>& args, const kvdir& dir,
                  const input& in = "", const edits& env = {});

// The built korvath and plenor (prog: a link to the built one under another name).
kvrun korvath(const std::vector<std::string>& args, const kvdir& dir, const input& in = "",
              const edits& env = {}, const std::string& prog = KORVATH_BIN, size_t space = 0);
kvrun plenor(const std::vector<std::string>& args, const kvdir& dir, const input& in = "",
             const edits& env = {}, const std::string& prog = PLENOR_BIN);

// The built brenlow run on the SMDF smf (a file name in dir), after the SMDFs of
// before in their order (which, on blanks of several masks, puts smf at a later
// place): it ends with status 0, and the G-code files it leaves in dir hold the
// "( Obj: ... )" line of every slit, hole and area of smf that the cutter cuts (the
// virtual "Slit", "Hole" and "Area" never, areas on VORAN and QUILL masks only).
// The run, for further checks.
kvrun cut_whole(const kvdir& dir, const std::string& smf, const std::vector<std::string>& before = {});

// The names of the bundled sample observations.
const std::vector<std::string>& samples();
