// Tables of runs of the built programs: each row writes its inputs into a scratch
// folder, runs korvath or brenlow there, and states what the run says, its exit
// status and every file it leaves in the folder.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kvtest.h"

struct runrow {
    const char* what;
    std::function<void(const kvdir&)> prepare;  // writes the row's inputs into the folder
    std::string prog;                           // KORVATH_BIN or BRENLOW_BIN
    std::vector<std::string> args;
    input in = "";
    std::vector<std::string> said = {};    // texts of standard output, in this order
    int status = 0;
    // Every file in the folder after the run, inputs included, as fnmatch patterns;
    // the run's own stream files are not counted.
    std::vector<std::string> left = {};
    std::vector<std::string> unsaid = {};  // texts that must not be on standard output
    std::vector<std::string> told = {};    // texts of standard error, in this order
    std::function<void(const kvdir&, const kvrun&)> after = nullptr;  // further checks
    edits env = {};      // set for the run
    bool modes = false;  // file modes hold for the run, root's included
};

// Runs one row and checks everything it states.
void check_row(const runrow& r);

// The rows of the tables, one function for each program's rows.
std::vector<runrow> takenback_korvath();
std::vector<runrow> takenback_brenlow();
std::vector<runrow> refused_korvath();
std::vector<runrow> refused_brenlow();
