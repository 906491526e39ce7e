// The designer's command line: its name and test build, the options, the version
// lines, the banner and the help text.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debuglevel.h"
#include "core/strutil.h"
#include "plenor.h"
#include "signing/versions.h"
#include "sky/starlist.h"

// The run's global state; setname clears it through reset_run before anything else reads it.
runstate run;

namespace {

// The leading '+' stops the options at the first file name.
constexpr char OPTSTRING[] = "+cd::f:ikmorstwh";
// Matches the default of opts::size, so a rejected -f value and no -f at all give the same height.
constexpr int FONT_DEFAULT = 18;  // pixels
constexpr int FONT_MOST = 999;    // pixels; the window shrinks any font above 27 to fit
constexpr int WEB_STARS = 3;      // the star source decided: the web service
// Component tag whose version start_report joins with the designer's own.
constexpr char SKYWIN[] = "SkyWin";

// A font height of 1 to FONT_MOST pixels; any other text is told and gives the default.
int fontheight(const char* text)
{
    long v;
    // A value outside 1 to FONT_MOST is told and replaced by the default, not clamped: if wholeint
    // reports -f1200 as outside, the height is 18, not 999.
    switch (wholeint(text, 1, FONT_MOST, &v)) {
    case NUM_TAKEN: return static_cast<int>(v);
    case NUM_OUTSIDE:
        fprintf(stderr, " ** Font height \"%s\" is out of range (1 to %d); %d is used.\n", text, FONT_MOST,
                FONT_DEFAULT);
        break;
    case NUM_NOT: fprintf(stderr, " ** Font height \"%s\" is not usable; %d is used.\n", text, FONT_DEFAULT); break;
    }
    return FONT_DEFAULT;
}

// Version number of a component tag, read from a version store built for this call alone; 0 when
// the tag is not found.
float component(const char* tag)
{
    Pvfs* own = makevfs();
    Vers* v = findver(tag, own);
    // The number is copied out before kill_pvfs, so v is not used after the store it was found in
    // is freed.
    float f = v ? v->v : 0;
    kill_pvfs(own);
    return f;
}

}  // namespace

void reset_run()
{
    // Every field is cleared first, so a second setname starts from nothing; XVERSION then holds
    // the designer's own version until start_report replaces it.
    run = runstate{};
    snprintf(run.XVERSION, sizeof run.XVERSION, "%s", version_text());
}

const char* version_text()
{
    return vstr(component(PRODUCER));
}

void setname(const char* argv0)
{
    reset_run();
    snprintf(run.myname, sizeof run.myname, "%s", cfilename(argv0));
    // The test build is chosen by the name's prefix alone: "tplenor2" gives 1, "plenor" gives 0.
    run.TESTMODE = strncmp(run.myname, TESTNAME, strlen(TESTNAME)) == 0;
}

void getopts(int argc, char** argv, cmdline* c)
{
    optind = 0;  // a fresh scan, also when called more than once
    int ch;
    while ((ch = getopt(argc, argv, OPTSTRING)) != -1) {
        switch (ch) {
        case 'c': c->o.crep = 1; break;
        // The 'd' option's argument is optional, so it must be attached ("-d3"); "-d 3" leaves
        // optarg null and makes 3 the first file name.
        case 'd': debugopt(optarg, &c->o.dbug); break;
        case 'f': c->o.size = fontheight(optarg); break;
        case 'h': c->help = 1; break;
        case 'i':
            // Options act left to right: "-i -o" sets the web source and then ends test mode,
            // while "-o -i" sets nothing.
            if (run.TESTMODE) Stars.USEXMLRPC = WEB_STARS;
            break;
        case 'k': c->o.skwa = 1; break;
        // Doubles the test flag: 1 becomes 2, "-m -m" gives 4, and outside the test build it stays
        // 0.
        case 'm': run.TESTMODE *= 2; break;
        case 'o': run.TESTMODE = 0; break;
        case 'r': c->o.refr = 1; break;
        case 's': c->tst = 1; break;
        case 't':
            run.IMAGUI = 1;
            // The image test mode also opens the sky window at once, as -k does.
            c->o.skwa = 1;
            break;
        case 'w': printf(" unused -%c option\n", ch); break;
        default: break;  // getopt has said what it did not know
        }
    }
    // With the leading '+' every argument from the first file name on is a file, so in "a.obs -d"
    // the "-d" is a file too.
    for (int i = optind; i < argc; ++i) c->files.push_back(argv[i]);
}

void start_report(const cmdline& c)
{
    int dbug = c.o.dbug;
    // Printed before XVERSION is replaced, so "initial" shows the value reset_run left.
    if (dbug > 0) printf("Version %s, initial %s\n", version_text(), run.XVERSION);
    char* joined = combinev(component(PRODUCER), component(SKYWIN));
    // A failed join leaves an empty version; a longer text is cut to XVERSION's 15 characters.
    snprintf(run.XVERSION, sizeof run.XVERSION, "%s", joined ? joined : "");
    free(joined);
    if (dbug > 0) {
        std::string exec = strfmt("Executing \"%s\".   ", run.myname);
        if (c.files.empty()) printf(" %s\n", exec.c_str());
        else printf(" %sArgument %s.\n", exec.c_str(), c.files.back().c_str());
    }
    if (dbug > 0 || c.help || run.TESTMODE) {
        printf("\n %s -- Version %s", PROGNAME, run.XVERSION);
        if (dbug > 0) printf("  Debug: %d", dbug);
        printf("\n");
    }
    // The global debug level takes the option's value only after the report.
    dodebug = dbug;
}

void help()
{
    bool test = run.TESTMODE != 0;
    printf("\n  Parameters are: ");
    printf("\n     Observation file (optional) ");
    printf("\n    Inputs are prompted for if not given.");
    printf("\n   Switches");
    if (test) printf("\n     -c  = Report cache contents");
    printf("\n     -d* = Set debug level to (*), %d to %d [1]", DEBUG_LEAST, DEBUG_MOST);
    printf("\n     -f* = Set font height to (*), 1 to %d [%d]", FONT_MOST, FONT_DEFAULT);
    printf("\n     -h  = Display this help");
    printf("\n     -s  = Use opticdef.tst instead of .dat");
    if (test) printf("\n     -i  = Force web catalog lookup");
    if (test) printf("\n     -o  = Turn off Test Mode features");
    printf("\n     -r  = Refresh; save output and exit immediately");
    printf("\n     -k  = Start skywin immediately");
    printf("\n     -t  = Image test mode");
    if (test) printf("\n     -m  = Modified test features (unused)");
    printf("\n \n");
}

const char* opticname(const cmdline& c)
{
    // -s falls back to the .dat file, without a message, when opticdef.tst cannot be read in the
    // current directory.
    return c.tst && access("opticdef.tst", R_OK) == 0 ? "opticdef.tst" : "opticdef.dat";
}
