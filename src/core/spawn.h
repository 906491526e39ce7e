// Child programs of the interactive programs: started without a shell from an
// argument vector found along PATH, so that no name can become a second command
// or an option of a shell, and waited for by their own pid.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starts argv[0] (searched along PATH when it holds no '/') with the arguments
// argv. Standard output and error are flushed first; the child only executes the
// program (exit status 127 when that fails). The child's pid, or -1 with the
// reason in *why when it could not be started (the child then already collected).
// With out, the child's standard output goes into a pipe whose reading end is put
// in *out (-1 when not started), for the caller to read and close. With noinput,
// its standard input is /dev/null: whatever it asks reads end of input.
pid_t spawn_program(const std::vector<std::string>& argv, std::string* why, int* out = nullptr,
                    bool noinput = false);
// Waits for that child (through interrupted waits); its wait status, or -1 when
// there is no such child.
int wait_program(pid_t pid);
// A wait status as text for a message: "status N" or "signal N".
std::string wait_text(int status);
