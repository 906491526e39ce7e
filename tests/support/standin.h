// Stand-ins of outside servers for the tests: a helper program started for one
// test, which prints "port N" (or another word and text) once it listens on
// 127.0.0.1, and ends with the test
// (or when the test process goes away); the environment a test runs in; and the
// maker's side: RSA keys made at run time (keymaker.h) and the loopback stand-in for
// the maker's FTP folder (ftpstandin.py beside this file).
#pragma once

#include <sys/types.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keymaker.h"

// Debian's Python modules are installed for the system's interpreter, whatever
// python3 comes first on the path.
constexpr const char* STANDIN_PYTHON = "/usr/bin/python3";

struct standin {
    pid_t pid = -1;
    int port = 0;
    std::string said;  // its first line after the word
    // Starts argv (argv[0] the program's path) and waits up to 20 s for its first
    // line, "<word> <text>" ("port N": the port it listens on); throws when it does
    // not come.
    explicit standin(const std::vector<std::string>& argv, const std::string& word = "port");
    ~standin();
    standin(const standin&) = delete;
    standin& operator=(const standin&) = delete;
    void stop();
};

// A loopback port where nothing listens.
int closedport();

// Sets environment variables for its lifetime; unset() removes one for as long.
// restore() puts everything back early.
class envvars {
public:
    explicit envvars(std::initializer_list<std::pair<const char*, std::string>> vars = {});
    ~envvars() { restore(); }
    envvars(const envvars&) = delete;
    envvars& operator=(const envvars&) = delete;
    void set(const char* name, const std::string& value);
    void unset(const char* name);
    void restore();

private:
    void keep(const char* name);
    std::vector<std::pair<std::string, std::string>> saved_;
    std::vector<std::string> absent_;
};

// The stand-in FTP server on 127.0.0.1 serving dir; base is "ftp://127.0.0.1:N/".
// mode "serve" serves; "mute", "stall" and "deny" play a server that fails (see the
// script). Files named in partial are cut short on the wire.
struct ftpstandin {
    std::unique_ptr<standin> server;
    std::string base, log;
    explicit ftpstandin(const std::string& dir, const std::vector<std::string>& partial = {},
                        const std::string& mode = "serve");
    ~ftpstandin();
    ftpstandin(const ftpstandin&) = delete;
    ftpstandin& operator=(const ftpstandin&) = delete;
    void stop();
    int sent(const std::string& name) const;  // times name was sent
    int connects() const;                     // connections made to it
};
