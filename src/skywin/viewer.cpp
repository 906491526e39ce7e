// Image viewers: started with one argument, no shell, and left running.
#include "skywin/viewer.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/spawn.h"
#include "core/strutil.h"
#include "signing/settings.h"

namespace {

// Viewers started and not yet collected.
std::vector<pid_t> running;

}  // namespace

std::string viewer_program()
{
    // An empty MYDISPLAY counts as unset, so the VQ_VIEWER setting is used instead.
    const char* m = std::getenv("MYDISPLAY");
    return m && *m ? m : vq_setting(VQ_VIEWER);
}

std::string survey_address(double ra2000, double dec2000)
{
    // The survey takes r in degrees, so hours are multiplied by 15; for example, 2.5 h gives
    // r=37.50000.
    return std::string(vq_setting(VQ_SURVEYURL)) + "/cgi-bin/dss_search?" +
           strfmt("v=3&r=%.5f&d=%.5f&e=J2000&h=1.5&w=1.5&f=gif", 15 * ra2000, dec2000);
}

int view_start(const std::string& program, const std::string& arg)
{
    std::string why;
    const pid_t pid = spawn_program({program, arg}, &why);
    if (pid < 0) {
        std::fprintf(stderr, " ** The image viewer \"%s\" could not be started: %s\n", program.c_str(), why.c_str());
        return -1;
    }
    // Only pids kept here are ever waited on by view_reap.
    running.push_back(pid);
    return 0;
}

int view_reap()
{
    // WNOHANG makes waitpid return 0 while the viewer still runs, so that entry stays; any other
    // result (collected or an error) drops it.
    running.erase(std::remove_if(running.begin(), running.end(),
                                 [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; }),
                  running.end());
    return (int)running.size();
}
