// A stand-in path to the tests' X server that a test can take away: the program
// under test connects through it, the test still sees and drives its windows on
// the server, and cutting it ends every connection through it at once, as when
// the server itself goes away (xproxy.py beside this file).
#pragma once

#include <string>

#include "standin.h"
#include "xfix.h"

namespace xfix {

struct xproxy {
    standin proxy;
    std::string display = proxy.said;  // what the program is given as DISPLAY
    xproxy()
        : proxy({STANDIN_PYTHON, std::string(VQ_SUPPORT_DIR) + "/xproxy.py",
                 "/tmp/.X11-unix/X" + display_name().substr(1)},
                "display")
    {
    }
    void cut() { proxy.stop(); }
};

}  // namespace xfix
