// File modes that hold for root too. The tests run as root, whose capabilities
// pass over modes: a read-only file would be written, a folder without write
// permission take new files. A process that gives those capabilities up (and
// keeps them out of what it starts, through its bounding set) meets the modes as
// any user does, while it stays the owner of the files it made.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// Gives up the ways past file modes for this process and the programs it starts;
// true when modes then hold (always for a process that is not root).
inline bool hold_modes()
{
    if (geteuid() != 0) return true;
    const int caps[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
    for (int c : caps)
        if (prctl(PR_CAPBSET_DROP, c, 0, 0, 0) != 0) return false;
    __user_cap_header_struct h{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct d[2]{};
    if (syscall(SYS_capget, &h, d) != 0) return false;
    for (int c : caps)
        for (__u32* set : {&d[c / 32].effective, &d[c / 32].permitted, &d[c / 32].inheritable})
            *set &= ~(1u << (c % 32));
    return syscall(SYS_capset, &h, d) == 0;
}

// Runs body in a child process in which file modes hold; its result as the exit
// status (0 to 125), 126 when modes could not be made to hold, -1 when the child
// did not end normally.
inline int with_modes(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0) _exit(hold_modes() ? body() : 126);
    int st = 0;
    if (pid < 0 || waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Whether this machine lets a test make modes hold (a container may not).
inline bool modes_can_hold()
{
    return with_modes([] { return 0; }) == 0;
}
