// The generator's command line: options, banner and help text.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/debuglevel.h"
#include "core/strutil.h"
#include "korvath.h"

// Holds at most 16 characters and the terminator; setname fills it from argv[0] through cfilename
// and main prints it in its "Executing" line.
char myname[17];

namespace {

// The leading '+' stops at the first file name, as getopt does by the standard.
constexpr char OPTSTRING[] = "+acCd::fgimnpqrstwhS";
// A program whose name starts with these letters runs in test mode: only then is -g taken and its
// help line shown.
constexpr char TESTNAME[] = "tkorvath";

}  // namespace

void setname(runopts* o, const char* argv0)
{
    snprintf(myname, sizeof myname, "%.16s", cfilename(argv0));
    // strncmp over the length of TESTNAME makes this a prefix test, so "tkorvath2" also runs as
    // the test program while "korvath" does not.
    o->test = strncmp(myname, TESTNAME, strlen(TESTNAME)) == 0;
}

void getopts(int argc, char** argv, runopts* o)
{
    optind = 0;  // a fresh scan, also when called more than once
    int c;
    while ((c = getopt(argc, argv, OPTSTRING)) != -1) {
        switch (c) {
        case 'a': o->ralin = 0; break;
        case 'c': o->cexit = 0; break;
        case 'C': o->aexit = 0; break;
        // "d::" gives -d an optional argument that must be attached: "-d3" passes "3", while "-d
        // 3" passes null and, as the '+' stops the scan there, "3" becomes a file name.
        case 'd': debugopt(optarg, &o->wlevel); break;
        case 'f': o->actf = 1; break;
        // -S counts only after -g has set gsrx to 1: "-g -S -S" leaves 3, "-S -g" leaves 1.
        case 'g': if (o->test) o->gsrx = 1; break;
        case 'h': o->dohelp = 1; break;
        case 'm': o->mexit = 0; break;
        case 'n': o->pnam = 1; break;
        case 'p': o->agrf = 1; break;
        case 'q': o->quik = 1; break;
        case 'r': o->reord = 1; break;
        case 's': o->dplot = 0; break;
        case 't': o->tfil = 1; break;
        case 'w': o->wings = 1; break;
        case 'S': if (o->gsrx) ++o->gsrx; break;
        // getopt returns '?' for a letter outside OPTSTRING; 'i', accepted by OPTSTRING but with
        // no case, prints " unused i option".
        default: printf(" unused %c option\n", c); break;
        }
    }
    // Every argument from the first non-option on is an input file, in order, so an option written
    // after a file name is taken as a file.
    for (int i = optind; i < argc; ++i) o->files.push_back(argv[i]);
}

void banner(const runopts& o)
{
    printf(" %s, Version %s", "Mask Generation", XVERSION);
    if (o.test) printf("   (Test Version)");
    if (o.wlevel > 1) printf("  [debug %d]", o.wlevel);
    printf("\n");
}

void help(const runopts& o)
{
    printf("\n  Parameters are: ");
    printf("\n    Observation File(s) (optional)");
    printf("\n   Switches");
    printf("\n     -a = No auto-remove alignments");
    printf("\n     -c = Do not halt if object check fails.");
    printf("\n    -d* = Set debug level to (*), %d to %d [1]", DEBUG_LEAST, DEBUG_MOST);
    printf("\n     -f = Create .obx file of objects used.");
    if (o.test) printf("\n     -g = Guide star unneeded and omit .SMF output.");
    printf("\n     -m = Skip the file name match test.");
    printf("\n     -n = Plot object names");
    printf("\n     -q = Quick Look option (no .SMF)");
    printf("\n     -r = Reorder objects");
    printf("\n     -s = Skip plotting");
    printf("\n     -p = Use accurate rotation in QUILL.");
    printf("\n     -t = Use test version of opticdef.");
    printf("\n     -w = Add wingchip holes");
    printf("\n     -h = Display this help");
    printf("\n   Output written to standard output.");
    printf("\n \n");
}

const char* opticname(const runopts& o)
{
    // -t chooses the test definition only while opticdef.tst is readable in the current directory;
    // otherwise it falls back to opticdef.dat as without -t.
    return o.tfil && access("opticdef.tst", R_OK) == 0 ? "opticdef.tst" : "opticdef.dat";
}
