/*
 * Starts helper programs for tests and reads the first line each prints to learn what it
 * announces, usually the loopback port it listens on. standin holds the child's pid until stop()
 * or its destructor sends SIGTERM and reaps it. envvars records each variable's earlier value or
 * absence the first time it is touched, so restore() can undo every change at once. ftpstandin
 * passes the Python script its arguments, starts it through standin, and counts lines of the log
 * file it named to report transfers and connections.
 */
#include "standin.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include "kvtest.h"

extern char** environ;

standin::standin(const std::vector<std::string>& argv, const std::string& word)
{
    // A copy gives av non-const pointers that stay valid until posix_spawn returns.
    std::vector<std::string> args = argv;
    std::vector<char*> av;
    for (auto& a : args) av.push_back(&a[0]);
    av.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t acts;
    posix_spawn_file_actions_init(&acts);
    posix_spawn_file_actions_adddup2(&acts, out[1], 1);
    posix_spawn_file_actions_addclose(&acts, out[0]);
    int rc = posix_spawn(&pid, av[0], &acts, nullptr, av.data(), environ);
    posix_spawn_file_actions_destroy(&acts);
    // The parent closes its write end so that read sees end-of-file if the child exits without
    // printing a line.
    close(out[1]);
    if (rc != 0) pid = -1;
    std::string got;
    char c;
    pollfd p{out[0], POLLIN, 0};
    // Reads one byte at a time until a newline, waiting up to 20 s for each byte; a timeout,
    // end-of-file or failed spawn stops the loop.
    while (rc == 0 && got.find('\n') == std::string::npos && poll(&p, 1, 20000) > 0 &&
           read(out[0], &c, 1) == 1)
        got += c;
    close(out[0]);
    const std::string lead = word + " ";
    // For word "port" and got "port 41234\n", said is "41234" and port becomes 41234.
    if (got.compare(0, lead.size(), lead) == 0)
        said = got.substr(lead.size(), got.find('\n') - lead.size());
    if (word == "port" && std::sscanf(said.c_str(), "%d", &port) != 1) port = 0;
    if (said.empty() || (word == "port" && port <= 0)) {
        // The child is stopped here because a constructor that throws never runs its destructor.
        stop();
        throw std::runtime_error("stand-in " + argv.at(std::min<size_t>(1, argv.size() - 1)) +
                                 " did not start: " + got);
    }
}

standin::~standin() { stop(); }

void standin::stop()
{
    // pid is -1 after a failed spawn or an earlier stop, so a second call does nothing.
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Binding to port 0 lets the kernel pick a free loopback port; the socket is closed without
// listening, so nothing answers there. Returns 0 when any step fails.
int closedport()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (s >= 0) close(s);
    return port;
}

envvars::envvars(std::initializer_list<std::pair<const char*, std::string>> vars)
{
    for (const auto& [name, value] : vars) set(name, value);
}

void envvars::keep(const char* name)
{
    // Only the first value seen is kept, so setting a variable twice still restores its original
    // value.
    for (const auto& s : saved_)
        if (s.first == name) return;
    for (const auto& s : absent_)
        if (s == name) return;
    if (const char* was = std::getenv(name)) saved_.emplace_back(name, was);
    else absent_.emplace_back(name);
}

void envvars::set(const char* name, const std::string& value)
{
    keep(name);
    setenv(name, value.c_str(), 1);
}

void envvars::unset(const char* name)
{
    keep(name);
    unsetenv(name);
}

void envvars::restore()
{
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    for (const auto& name : absent_) unsetenv(name.c_str());
    // Clearing the lists makes the destructor's restore do nothing after an early restore.
    saved_.clear();
    absent_.clear();
}

ftpstandin::ftpstandin(const std::string& dir, const std::vector<std::string>& partial,
                       const std::string& mode)
    : log(dir + ".log")
{
    std::string script = std::string(VQ_SUPPORT_DIR) + "/ftpstandin.py";
    std::vector<std::string> args = {STANDIN_PYTHON, script, dir, "--log", log, "--mode", mode};
    for (const auto& p : partial) {
        args.push_back("--partial");
        args.push_back(p);
    }
    server = std::make_unique<standin>(args);
    base = "ftp://127.0.0.1:" + std::to_string(server->port) + "/";
}

ftpstandin::~ftpstandin()
{
    stop();
    std::remove(log.c_str());
}

void ftpstandin::stop()
{
    if (server) server->stop();
}

namespace {

int lines(const std::string& path, const std::string& want)
{
    std::istringstream in(slurp(path));
    int n = 0;
    // A line counts only when it equals want exactly.
    for (std::string line; std::getline(in, line);)
        n += line == want;
    return n;
}

}  // namespace

int ftpstandin::sent(const std::string& name) const
{
    return lines(log, "RETR " + name);
}

int ftpstandin::connects() const
{
    return lines(log, "CONNECT");
}
