// Child programs: fork and exec with an argument vector; a pipe closed on exec
// tells the parent at once whether the program could be started.
#include "core/spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// In the child: /dev/null as standard input, whether that was open or closed; false
// with errno set when it cannot be had.
bool null_input()
{
    const int n = open("/dev/null", O_RDONLY);
    if (n < 0 || n == STDIN_FILENO) return n == STDIN_FILENO;
    const bool ok = dup2(n, STDIN_FILENO) == STDIN_FILENO;
    const int e = errno;
    close(n);
    errno = e;
    return ok;
}

}  // namespace

pid_t spawn_program(const std::vector<std::string>& argv, std::string* why, int* out, bool noinput)
{
    if (out) *out = -1;
    if (argv.empty()) {
        if (why) *why = "no program named";
        return -1;
    }
    std::vector<char*> av;
    for (const std::string& a : argv) av.push_back(const_cast<char*>(a.c_str()));
    av.push_back(nullptr);
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) {
        if (why) *why = std::strerror(errno);
        return -1;
    }
    int po[2] = {-1, -1};
    if (out && pipe2(po, O_CLOEXEC) != 0) {
        if (why) *why = std::strerror(errno);
        close(fd[0]);
        close(fd[1]);
        return -1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe after fork: buffers and locks of the parent are
        // left alone, and the X connections close on exec.
        close(fd[0]);
        if (out && dup2(po[1], STDOUT_FILENO) < 0) _exit(127);
        if (!noinput || null_input()) execvp(av[0], av.data());
        const int e = errno;
        if (write(fd[1], &e, sizeof e) < 0) _exit(127);
        _exit(127);
    }
    const int fork_errno = errno;
    close(fd[1]);
    if (out) close(po[1]);
    if (pid < 0) {
        close(fd[0]);
        if (out) close(po[0]);
        if (why) *why = std::strerror(fork_errno);
        return -1;
    }
    int e = 0;
    ssize_t got;
    while ((got = read(fd[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(fd[0]);
    if (got == static_cast<ssize_t>(sizeof e)) {
        if (out) close(po[0]);
        wait_program(pid);
        if (why) *why = std::strerror(e);
        return -1;
    }
    if (out) *out = po[0];
    return pid;
}

int wait_program(pid_t pid)
{
    int st = 0;
    pid_t r;
    while ((r = waitpid(pid, &st, 0)) < 0 && errno == EINTR) {
    }
    return r == pid ? st : -1;
}

std::string wait_text(int status)
{
    char buf[32];
    if (WIFSIGNALED(status)) snprintf(buf, sizeof buf, "signal %d", WTERMSIG(status));
    else snprintf(buf, sizeof buf, "status %d", WEXITSTATUS(status));
    return buf;
}
