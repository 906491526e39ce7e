// brenlow, the mask cutter: slit-mask definition files in, signed G-code files out,
// each with its cutting-time estimate.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brenlow/driver.h"
#include "brenlow/layouts.h"
#include "core/debuglevel.h"
#include "core/files.h"
#include "core/strutil.h"
#include "optics/element.h"
#include "signing/start.h"
#include "signing/versions.h"

namespace {

constexpr char OPTSTRING[] = "ab:c::d::efgikmn:qrst::xy::h";
constexpr char CUTFILE[] = "brenlow.cfg";

struct command {
    opts o;
    bool metric = false;
    bool help = false;
    std::vector<const char*> files;
};

// A switch's value that is not taken leaves the setting as it was, and says so.
void not_taken(int k, const char* value, const char* wanted, const char* example = "")
{
    if (value)
        std::printf(" * Option -%c: \"%s\" is not %s; ignored.\n", k, value, wanted);
    else
        std::printf(" * Option -%c: no value attached (%s, as -%c%s); ignored.\n", k, wanted, k, example);
}

// A number that reads but lies outside its range leaves the setting too, and says so.
void outside(int k, const char* value, const std::string& range)
{
    std::printf(" * Option -%c: \"%s\" is out of range (%s); ignored.\n", k, value, range.c_str());
}

// A whole number within lo..hi attached to switch k, in *v; any other is told.
void whole(int k, const char* text, int lo, int hi, int* v, const char* wanted, const char* example = "")
{
    long w;
    switch (text ? wholeint(text, lo, hi, &w) : NUM_NOT) {
    case NUM_TAKEN: *v = static_cast<int>(w); break;
    case NUM_OUTSIDE: outside(k, text, strfmt("%d to %d", lo, hi)); break;
    case NUM_NOT: not_taken(k, text, wanted, example); break;
    }
}

// A QUILL offset attached to -y, added to *offset; any other is told.
void offset(const char* text, double* offset)
{
    double y;
    if (!text || !decimalval(text, &y))
        not_taken('y', text, "a QUILL offset below 3 mm either way", "1.5");
    else if (!(std::fabs(y) < OFFSET_BELOW))
        outside('y', text, strfmt("below %g mm either way", OFFSET_BELOW));
    else
        *offset += y;
}

// The switches; an optional value must be attached (-c3), and one that is missing
// or out of range leaves the setting as it was.
void switches(int argc, char** argv, command& c)
{
    opts& o = c.o;
    opterr = 0;
    for (int k; (k = getopt(argc, argv, OPTSTRING)) != -1;) {
        switch (k) {
        case 'a': o.arot = 1; break;
        case 'b': o.base = optarg; break;
        case 'c': whole(k, optarg, 1, SUBC_MOST, &o.subc, "a whole number of TELK3 submasks from 1 to 7", "3"); break;
        case 'd':
            if (!optarg) o.dbug = 1;
            else whole(k, optarg, DEBUG_LEAST, DEBUG_MOST, &o.dbug, "a whole number");
            break;
        case 'e': o.xcte = 0; break;
        case 'f': o.rimh = 1; break;
        case 'i': c.metric = false; break;
        case 'k': o.gnch = 1; break;
        case 'm': c.metric = true; break;
        case 'n': whole(k, optarg, 1, MASKNO_MOST, &Cutrun.serno, "a mask number above 0"); break;
        case 'q': o.dbug = 0; break;
        case 'r': o.rerd = 0; break;
        case 's': o.slow = 1; break;
        case 't':
            if (!optarg) o.test = 1;
            else whole(k, optarg, 0, TEST_MOST, &o.test, "a whole number");
            break;
        case 'x': o.repc = 2; break;
        case 'y': offset(optarg, &o.offset); break;
        case 'h': c.help = true; break;
        default: std::printf(" unused %c option\n", k == '?' ? optopt : k); break;
        }
    }
    for (int i = optind; i < argc && !c.help; i++) {
        c.files.push_back(argv[i]);
        if (o.dbug > 0)
            std::printf(" Adding %s to argument list.\n", argv[i]);
    }
}

// Millimetre output only when the configuration allows it and the user insists.
void metricmode(bool metric)
{
    Cut.inchout = 1;
    if (!metric || !Cutrun.mmallow)
        return;
    char buf[40];
    askme(buf, sizeof buf, " ? Metric output?  REALLY? ");
    if (std::strcmp(buf, "YES") == 0) {
        Cut.inchout = 0;
        std::printf(" OK, then.  But that's DANGEROUS!!\n");
    } else {
        std::printf(" Sorry, wrong.  You get inches.\n");
    }
}

// A configuration that was read and refused has had its lines named by its reader;
// one not found, or not opened, is looked for where it belongs.
void no_cut_data()
{
    if (said_refused(CUTFILE, "CUTDEF", ": nothing is cut")) return;
    std::printf(" *Could not open data file \"%s\".\n", CUTFILE);
    std::printf(" (Should be in local directory or /usr/local/etc/korvath/)\n");
}

struct tally {
    int processed = 0, rejected = 0, failed = 0;
    void add(int r)
    {
        if (r == CM_REFUSED)
            rejected++;
        else if (r == CM_FAILED)
            failed++;
        else
            processed += r;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    command c;
    c.o.cp = makevfs();
    setversion(c.o.cp);
    switches(argc, argv, c);
    opts& o = c.o;
    // The element rings of the masks are freed without a trace, as in the
    // generator, where loading the optical data silences it.
    mdebug = 0;
    if (vq_start() != 0) {
        kill_pvfs(o.cp);
        return 1;
    }
    CDhead = get_cut_data(CUTFILE, o.dbug + (c.help ? 1 : 0));
    if (!CDhead) {
        no_cut_data();
        kill_pvfs(o.cp);
        return 1;
    }
    Cutrun.mmallow = CDhead[0].mma;
    inst = 0;
    setdisp(0, 0, 0, 0, 0);
    dodebug = o.dbug;
    if (o.dbug > 1) {
        std::printf(" ** USE_CTE is defined.\n");
        std::printf("  xcte = %d, opt.xcte = %d\n", 1, o.xcte);
    }
    if (o.offset != 0)
        std::printf(" -- QUILL offset %.2f used.\n", o.offset);
    metricmode(c.metric);
    if (o.dbug != 0 || o.test != 0) {
        std::printf(" Debug = %d, Test = %d\n", o.dbug, o.test);
        std::printf(" Curently n = %d\n", 0);
    }
    tally t;
    sortq* queue = nullptr;
    for (const char* name : c.files)
        if (*name)
            t.add(cutmask(name, o, &queue));
    if (o.rimh && t.processed == 0)
        t.add(cutmask(nullptr, o, &queue));
    t.processed += cutmulti(queue, o);
    // Anything refused, not cut, lost from a blank, cut without one of its
    // openings or from a file not as written makes the run fail.
    int failed = t.failed + Cutrun.losses.lost + Cutrun.losses.uncut + Cutrun.losses.altered;
    if (t.processed > 0)
        std::printf("\n Processed %d files.\n", t.processed);
    else if (t.rejected == 0)
        help(o.dbug);
    else
        std::printf("\n Rejected %d files.\n", t.rejected);
    if (failed > 0)
        std::printf(" Failed %d files.\n", failed);
    CDhead = kill_cdat(CDhead);
    kill_pvfs(o.cp);
    int bad = t.rejected + failed;
    return bad > 255 ? 255 : bad;
}
