// Fixtures of the cutter's layout and driver tests: scratch folders, a cutting
// configuration and slit-mask definition files written by hand, objects built in
// memory, the settings that keep every run off the network, and runs of the built
// brenlow program with its standard input fed.
#pragma once

#include <openssl/evp.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "engine/cutcfg.h"
#include "engine/obs.h"
#include "kvtest.h"
#include "standin.h"

bool exists(const std::string& path);
// Names in the current folder that begin with prefix and end with suffix, sorted.
std::vector<std::string> listing(const std::string& prefix, const std::string& suffix);

// An RSA key made once per test program, written as PEM for the runs to sign with
// into a scratch folder of the program's own.
struct testkey {
    std::string path;
    EVP_PKEY* key = nullptr;
    static testkey& get();
};
// verifile flags of a file checked with the test key.
int statusflags(const std::string& path);

// Settings for in-process runs: no downloads, no search path, signing with the
// test key (or not at all); put back at the end.
struct quietenv {
    envvars vars;
    explicit quietenv(bool sign = true);
    ~quietenv();
};

// Cutting configuration: every type's case with the values tests rely on. Extra
// lines go into a case given by name ("VORAN", ...) or before the first case ("").
struct cfgtext {
    std::vector<std::pair<std::string, std::string>> extra;
    std::string text() const;
};

// The configuration written into the current folder and loaded as the program-wide
// table (freed at the end); prepare: the run's record as at the start of a run (the
// clock the system's) and the writer state as the driver sets it for a mask file of
// the given type.
struct loadedcfg {
    cdata* table;
    cdata* before;
    explicit loadedcfg(const cfgtext& c = {});
    ~loadedcfg();
    loadedcfg(const loadedcfg&) = delete;
    loadedcfg& operator=(const loadedcfg&) = delete;
};
void prepare(int type, bool inch);

// A hand-written SMDF with the producer line of the current generator.
struct smdf {
    std::string name;
    std::string inst;
    std::string front;      // FRONTEND line when not empty
    std::string observer = "Ann";
    std::string made = "MADE 2024-11-05  Korvath  2.28.93 ";
    std::string temp = "20.0";
    std::vector<std::string> objects;  // "SLIT ...", "HOLE ...", "AREA ..."
    std::string text() const;
    void write() const;  // <name>.SMF in the current folder
};
// Object lines: "SLIT name --- --- x y w alen blen angle", "HOLE name --- --- x y w 0 0 0 0".
std::string slitline(const std::string& name, double x, double y, double w, double a,
                     double b, double angle);
std::string holeline(const std::string& name, double x, double y, double w);

// An object in memory at mask position (x, y) mm with its slit; pushed onto *ring.
objq* addobj(objq** ring, const char* name, int type, double x, double y, slit s, int flag = 0);

// The clock fixed at t for the life of the record (curdate, time stamps).
struct fixedclock {
    static time_t at;
    time_t (*saved)(time_t*);
    explicit fixedclock(time_t t);
    ~fixedclock();
};
// 2024-11-06 03:00 UTC: 20:00 on the 5th of November at the observatory.
constexpr time_t NOV6_0300 = 1730862000;

// What a run of the program did.
struct runresult {
    int status = -1;   // exit status, or -1 when it did not exit normally
    std::string out;   // standard output and error together
};
// Runs brenlow in the current folder with the arguments and the input text on its
// standard input; no downloads, no search path, signing with the test key, and the
// environment variables of env set as given.
runresult brenlow(const std::vector<std::string>& args, const std::string& input = "",
                  bool sign = true, const std::vector<std::pair<std::string, std::string>>& env = {});

// The SMDF korvath writes from a bundled sample observation (made once per run of
// the tests), and the bundled cutting configuration.
const std::string& bundledsmdf(const std::string& stem);
std::string bundledcfg();

// Lines of a file with CR LF ends (the ends removed).
std::vector<std::string> gcodelines(const std::string& path);
// Count of lines that begin with prefix.
int countlines(const std::vector<std::string>& lines, const std::string& prefix);
