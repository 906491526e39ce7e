// The surroundings of a fuzz target that reads and writes files: no downloads, no
// signing key, no search path, and a folder of its own that it works in.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "signing/settings.h"

// The paths among libFuzzer's arguments made absolute, so that they still name what
// they named once the target has changed its folder: the corpus folders and files,
// and the values of the flags that take a path. Crash files go to the folder the
// run started in unless a prefix is given.
inline void absolute_paths(int* argc, char*** argv)
{
    namespace fs = std::filesystem;
    static const char* const flags[] = {"artifact_prefix", "exact_artifact_path", "dict",
                                        "seed_inputs", "merge_control_file", "features_dir",
                                        "stop_file", "mutation_graph_file", "data_flow_trace"};
    static std::vector<std::string> args;
    static std::vector<char*> ptrs;
    bool prefixed = false;
    args.assign(*argv, *argv + *argc);
    for (size_t i = 1; i < args.size(); ++i) {
        std::string& a = args[i];
        if (a.empty()) continue;
        if (a[0] != '-') {
            a = fs::absolute(a).string();
            continue;
        }
        const size_t start = a.find_first_not_of('-'), eq = a.find('=');
        if (start == std::string::npos || eq == std::string::npos || eq + 1 >= a.size()) continue;
        const std::string flag = a.substr(start, eq - start);
        bool path = false;
        for (const char* f : flags) path = path || flag == f;
        if (!path) continue;
        prefixed = prefixed || flag == "artifact_prefix";
        std::string value = a.substr(eq + 1), out;
        if (flag == "seed_inputs" && value[0] == '@') {
            out = "@" + fs::absolute(value.substr(1)).string();
        } else if (flag == "seed_inputs") {
            for (size_t b = 0, e; b <= value.size(); b = e + 1) {
                e = std::min(value.find(',', b), value.size());
                out += (out.empty() ? "" : ",") + fs::absolute(value.substr(b, e - b)).string();
            }
        } else {
            out = fs::absolute(value).string();
        }
        a = a.substr(0, eq + 1) + out;
    }
    if (!prefixed) args.push_back("-artifact_prefix=" + fs::current_path().string() + "/");
    ptrs.clear();
    for (std::string& a : args) ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = ptrs.data();
}

// Makes the folder <temporary folder>/<name>_XXXXXX, enters it and returns its path;
// it is removed with its files at exit. Call it from LLVMFuzzerInitialize with its
// arguments.
inline std::string fuzzfolder(const char* name, int* argc, char*** argv)
{
    setenv("VQ_FTPBASE", "", 1);
    setenv("VQ_SIGNKEY", "", 1);
    setenv("VQ_VERIFYKEY", "", 1);
    unsetenv("VQPATH");
    unsetenv("CUTDEF");
    vq_settings_load();
    absolute_paths(argc, argv);
    static std::string dir;
    dir = (std::filesystem::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    if (!mkdtemp(&dir[0]) || chdir(dir.c_str()) != 0) abort();
    atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    });
    return dir;
}
