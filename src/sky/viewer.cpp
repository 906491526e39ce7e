// Image viewers: fork and exec with one argument, no shell; a pipe closed on exec
// tells the parent at once whether the program could be started.
#include "sky/viewer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/strutil.h"
#include "signing/settings.h"

namespace {

// Viewers started and not yet collected.
std::vector<pid_t> running;

}  // namespace

std::string viewer_program()
{
    const char* m = std::getenv("MYDISPLAY");
    return m && *m ? m : vq_setting(VQ_VIEWER);
}

std::string survey_address(double ra2000, double dec2000)
{
    return std::string(vq_setting(VQ_SURVEYURL)) + "/cgi-bin/dss_search?" +
           strfmt("v=3&r=%.5f&d=%.5f&e=J2000&h=1.5&w=1.5&f=gif", 15 * ra2000, dec2000);
}

int view_start(const std::string& program, const std::string& arg)
{
    int fd[2];
    if (pipe2(fd, O_CLOEXEC) != 0) {
        std::fprintf(stderr, " ** The image viewer \"%s\" was not started: %s\n", program.c_str(), std::strerror(errno));
        return -1;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        // Only calls that are safe after fork: the X connections and buffers the
        // child inherited are left alone.
        close(fd[0]);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(arg.c_str()), nullptr};
        execvp(argv[0], argv);
        const int e = errno;
        if (write(fd[1], &e, sizeof e) < 0) _exit(127);
        _exit(127);
    }
    close(fd[1]);
    if (pid < 0) {
        std::fprintf(stderr, " ** The image viewer \"%s\" was not started: %s\n", program.c_str(), std::strerror(errno));
        close(fd[0]);
        return -1;
    }
    int e = 0;
    ssize_t got;
    while ((got = read(fd[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    close(fd[0]);
    if (got == (ssize_t)sizeof e) {
        waitpid(pid, nullptr, 0);
        std::fprintf(stderr, " ** The image viewer \"%s\" could not be started: %s\n", program.c_str(), std::strerror(e));
        return -1;
    }
    running.push_back(pid);
    return 0;
}

int view_reap()
{
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }),
                  running.end());
    return (int)running.size();
}
