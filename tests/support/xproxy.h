// A stand-in path to the tests' X server that a test can take away: the program
// under test connects through it, the test still sees and drives its windows on
// the server, and cutting it ends every connection through it at once, as when
// the server itself goes away (xproxy.py beside this file).
#pragma once

#include "xfix.h"

#include <string>

namespace xfix {

struct xproxy {
    pid_t pid = -1;
    std::string display;  // what the program is given as DISPLAY; empty when it failed
    xproxy()
    {
        const std::string sock = "/tmp/.X11-unix/X" + display_name().substr(1);
        const std::string script = std::string(VQ_SUPPORT_DIR) + "/xproxy.py";
        const char* argv[] = {"/usr/bin/python3", script.c_str(), sock.c_str(), nullptr};
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t acts;
        posix_spawn_file_actions_init(&acts);
        posix_spawn_file_actions_adddup2(&acts, out[1], 1);
        posix_spawn_file_actions_addclose(&acts, out[0]);
        if (posix_spawn(&pid, argv[0], &acts, nullptr, const_cast<char**>(argv), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&acts);
        close(out[1]);
        std::string line;
        char c;
        while (pid > 0 && line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
        close(out[0]);
        if (line.rfind("display ", 0) == 0) display = line.substr(8, line.size() - 9);
    }
    xproxy(const xproxy&) = delete;
    xproxy& operator=(const xproxy&) = delete;
    void cut()
    {
        if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~xproxy() { cut(); }
};

}  // namespace xfix
