// brenlow, the mask cutter: slit-mask definition files in, signed G-code files out,
// each with its cutting-time estimate.
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "brenlow/driver.h"
#include "brenlow/layouts.h"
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

// A whole number within lo..hi that is the whole text, in *v.
bool whole(const char* text, long lo, long hi, int* v)
{
    long w;
    if (!wholeint(text, &w) || w < lo || w > hi) return false;
    *v = static_cast<int>(w);
    return true;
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
        case 'c':
            if (!whole(optarg, 1, 7, &o.subc))
                not_taken(k, optarg, "a whole number of TELK3 submasks from 1 to 7", "3");
            break;
        case 'd':
            if (!optarg) o.dbug = 1;
            else if (!whole(optarg, INT_MIN, INT_MAX, &o.dbug)) not_taken(k, optarg, "a whole number");
            break;
        case 'e': o.xcte = 0; break;
        case 'f': o.rimh = 1; break;
        case 'i': c.metric = false; break;
        case 'k': o.gnch = 1; break;
        case 'm': c.metric = true; break;
        case 'n':
            if (!whole(optarg, 1, INT_MAX, &Cutrun.serno)) not_taken(k, optarg, "a mask number above 0");
            break;
        case 'q': o.dbug = 0; break;
        case 'r': o.rerd = 0; break;
        case 's': o.slow = 1; break;
        case 't':
            if (!optarg) o.test = 1;
            else if (!whole(optarg, INT_MIN, INT_MAX, &o.test)) not_taken(k, optarg, "a whole number");
            break;
        case 'x': o.repc = 2; break;
        case 'y': {
            char* end = nullptr;
            const double y = optarg ? std::strtod(optarg, &end) : NAN;
            if (optarg && *optarg && *end == '\0' && std::fabs(y) < 3)
                o.offset += y;
            else
                not_taken(k, optarg, "a QUILL offset below 3 mm either way", "1.5");
            break;
        }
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
