// The cutter's per-file step and its multi-mask stage.
#include "brenlow/driver.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "brenlow/estimate.h"
#include "brenlow/layouts.h"
#include "core/astro.h"
#include "core/debuglevel.h"
#include "core/files.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "engine/pathorder.h"
#include "engine/smdf.h"
#include "optics/classify.h"
#include "signing/status.h"
#include "signing/versions.h"

void setversion(const Pvfs* cp)
{
    Vers* prog = findver("Brenlow", const_cast<Pvfs*>(cp));
    Vers* lib = findver("RarIvoz", const_cast<Pvfs*>(cp));
    char* v = combinev(prog ? prog->v : 0, lib ? lib->v : 0);
    std::snprintf(XVERSION, sizeof XVERSION, "%s", v ? v : "");
    std::free(v);
}

void newstamp()
{
    time_t t = Cutrun.cutclock(nullptr);
    // A second passes within 34 waits; a clock that stands still is not waited for.
    for (int k = 0; t == Cutrun.lastime && k < 100; k++) {
        usleep(30000);
        t = Cutrun.cutclock(nullptr);
    }
    Cutrun.lastime = t;
    std::snprintf(Cutrun.tstamp, sizeof Cutrun.tstamp, "%s", tmstamp(t));
}

void help(int dbug)
{
    std::printf("\n %s -- Version %s", PROGNAME, XVERSION);
    std::printf("\n  Parameters are: ");
    std::printf("\n    SMDF file name(s)");
    std::printf("\n   Switches");
    std::printf("\n     -d* = Set debug level to *, %d to %d [default 1]", DEBUG_LEAST, DEBUG_MOST);
    std::printf("\n     -q  = Omit debug information (level 0)");
    if (Cutrun.mmallow)
        std::printf("\n     -m  = Metric mode, ---m.nc output");
    std::printf("\n     -f  = VORAN flange hole file");
    std::printf("\n     -r  = omit reordering of nodes");
    std::printf("\n     -b* = base string (*) of multicut file");
    std::printf("\n     -c* = Limit TELK to *(1-%d) submasks", SUBC_MOST);
    std::printf("\n     -e  = Don't use thermal expansion correction");
    std::printf("\n     -n* = Set mask number to (*), 1 to %d", MASKNO_MOST);
    std::printf("\n     -k  = Quill notch test.");
    std::printf("\n     -y* = Quill offset(*) mm, below %g either way.", OFFSET_BELOW);
    std::printf("\n     -x  = double cut mask features");
    std::printf("\n     -s  = cut at slow speed");
    std::printf("\n     -t* = Set test mode to (*), 0 to %d", TEST_MOST);
    std::printf("\n     -h  = Display this help");
    if (dbug != 0)
        std::printf("\n   Using getopt command line scanning.");
    std::printf("\n ");
}

namespace {

// The full path of the SMDF that read_smdf opens for name.
std::string sourcepath(const char* name)
{
    char* found = locread(name, ",.SMF,.smf", nullptr);
    if (!found)
        return name ? name : "";
    char* full = realpath(found, nullptr);
    std::string s = full ? full : found;
    std::free(full);
    std::free(found);
    return s;
}

const char* judged(int k)
{
    switch (k) {
    case -2: return "Obsolete";
    case -1: return "Older";
    default: return "advanced (beta)";
    }
}

// Whether the producer of the file is accepted: current, newer or older but still
// supported; unknown ones in any test mode; obsolete ones in test mode 7.
bool producer(const Obs* a, const opts& o, const std::string& src)
{
    int k = comp_vers(a->source, o.cp);
    if (k < -2) {
        std::printf(" ** Warning!  File %s made by UNKNOWN software!\n", src.c_str());
        if (o.test) {
            std::printf("  (We let it slide in test mode)\n");
            k = 3;
        }
    } else if (k != 0) {
        char* v = fvstr(a->source->v);
        std::printf(" ** Warning!  File %s made by %s version %s\n", src.c_str(),
                    a->source->tag ? a->source->tag : "", v);
        std::printf("   was produced by %s software.\n", judged(k));
        std::free(v);
    }
    if (k >= -1 || o.test == 7)
        return true;
    std::printf("  Operation on %s data rejected.\n", k == -2 ? "Obsolete" : "Unknown");
    return false;
}

// The mask type of the file; -1 (refused) without an instrument.
int masktype(const Obs* a, const std::string& src)
{
    if (a->dlevel > 0)
        std::printf(" Observing with instrument \"%s\".\n",
                    ObInstN(a) ? ObInstN(a) : "(none)");
    int type = MaskIndx(a);
    if (type >= 0)
        return type;
    std::printf(" Sorry, I don't know how to make a mask for");
    if (a->Frontend)
        std::printf(" (instrument) \"%s\".\n", a->Frontend->name ? a->Frontend->name : "(none)");
    else
        std::printf(" instrument \"%s\".\n", ObInstN(a) ? ObInstN(a) : "(none)");
    std::printf("  ( I only know: ");
    for (int i = 0; i <= 5; i++)
        std::printf("%s\"%s\"", i ? ", " : "", MaskName(i));
    std::printf(" ).\n");
    if (!a->Instr_mt && !a->Frontend)
        std::printf(" ** %s has no INSTRUMENT line; file refused.\n", src.c_str());
    return -1;
}

// The output name: prefix, the file-name characters of the stem, "m" for
// millimetres, ".nc".
std::string outname(const char* prefix, const char* stem)
{
    return prefix + smdf_stem(stem) + (Cut.inchout ? "" : "m") + ".nc";
}

// Whether name may be written: CM_WRITTEN when it does not exist or the user says
// so, CM_NONE when the user declines or takes the [no] shown with an empty answer,
// CM_FAILED when the input has ended: a run left to itself must not pass for one
// that cut its masks.
int mayoverwrite(const std::string& name)
{
    if (access(name.c_str(), F_OK) != 0)
        return CM_WRITTEN;
    char buf[40];
    askmestr(buf, sizeof buf, strfmt(" File %s exists.  Overwrite? [no]", name.c_str()).c_str());
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        p++;
    if (!*buf && (std::feof(stdin) || std::ferror(stdin))) {
        std::printf("\n ** No answer: %s is not overwritten; nothing written.\n", name.c_str());
        return CM_FAILED;
    }
    if (!*buf)
        return CM_NONE;
    if (*p == 'y' || *p == 'Y')
        return CM_WRITTEN;
    std::printf("  Nothing Written. \n");
    return CM_NONE;
}

void header(FILE* f, const Obs* a, int type, const std::string& src)
{
    if (a)
        gcomment(f, "( \"%.8s\" for \"%.16s\". )", a->fname, a->oname);
    else
        gcomment(f, "( VORAN flange holes. )");
    if (Cutrun.serno >= 1)
        gcomment(f, "( \"%s\"  Mask %d )", Cutrun.tstamp, Cutrun.serno);
    else
        gcomment(f, "( \"%s\" )", Cutrun.tstamp);
    gcomment(f, "( From \"%s\" )", src.c_str());
    gcomment(f, "( By %s version %s )", PROGNAME, XVERSION);
    gcomment(f, "( Instrument: %s )", MaskName(type));
}

// Writes the mask file of a (null: the flange-hole file) as name; the layout, the
// estimate and the status line go into a temporary file that takes the name only
// when it was written whole.
int writemask(Obs* a, opts o, int type, const std::string& name, const std::string& src)
{
    int may = mayoverwrite(name);
    if (may != CM_WRITTEN)
        return may;
    std::string tmp;
    FILE* f = topen(name.c_str(), tmp);
    if (!f) {
        std::printf(" Error opening %s.\n", name.c_str());
        return CM_FAILED;
    }
    Head.Lnum = 0;
    Head.numfile = nullptr;  // a new file may reuse the last one's FILE
    Head.numbered = -1;
    int n = a ? listcount(a->ob) : 0;
    if (a && o.rerd == 1) {
        a->ob = reorder(a->ob, (2 * n + 1) / 3, o.dbug);
        o.rerd = 2;
    }
    newstamp();
    if (o.dbug > 0) {
        std::printf("Process as instrument type %d (%s).\n", type + 1, MaskName(type));
        std::printf(" --Writing output file \"%s\"\n", name.c_str());
    }
    header(f, a, type, src);
    cutparams(type);
    if (o.dbug > 0)
        std::printf(" Normal brenlow (%s) -- Acon = %.3g\n", MaskCase(type), Timing.Acon);
    if (o.slow)
        slowfeeds();
    const int uncut = Cutrun.losses.uncut;
    if (type == M_voran)
        cutvoran(a, f, o);
    else
        cuttelk(a, f, o);
    if (o.dbug >= 0)
        std::printf(" --Cut %d features in mask.\n", n);
    fill_cuttime(f);
    bool ok = !std::ferror(f) && signfile(f, '(', dodebug - 1) > 0;
    if (tclose(f, tmp, name.c_str(), ok) != 0) {
        std::printf(" ** File %s could not be written.\n", name.c_str());
        return CM_FAILED;
    }
    altered_lost(a, uncut);
    file_failed(name, uncut);
    return CM_WRITTEN;
}

// The steps of cutmask after the file was read and accepted (a null in flange-hole
// mode). *queued tells whether a went onto the queue.
int cutread(Obs* a, opts o, sortq** queue, const std::string& src, bool* queued)
{
    freshfile();
    Cut.SF = Cut.inchout ? 1 / 25.4 : 1;
    int type = M_voran;
    if (a) {
        type = masktype(a, src);
        if (type < 0)
            return CM_REFUSED;
    }
    inst = type;
    cutparams(type);
    if (o.dbug > 0)
        std::printf(" cutmask -- Acon = %.3g\n", Timing.Acon);
    const char* prefix = "";
    switch (type) {
    case M_voran: prefix = "V"; break;
    case M_telk2: prefix = "T"; break;
    case M_telk3:
    case M_quill:
    case M_brisa:
        *queue = push_sq(new_sq(a), *queue);
        *queued = true;
        return CM_NONE;
    default:
        // A header without a program would be counted as a mask cut.
        std::printf(" No output routine yet for %s.\n", MaskName(type));
        return CM_FAILED;
    }
    if (a)
        Cut.SF *= thermal(a, o);
    setzoff(type, o.dbug);
    if (a && listcount(a->ob) < 1) {
        std::printf(" ** No mask objects in the list; nothing written.\n");
        return CM_FAILED;
    }
    return writemask(a, o, type, a ? outname(prefix, a->fname) : outname("", "Vrim"), src);
}

}  // namespace

int cutmask(const char* infile, opts o, sortq** queue)
{
    Obs* a = nullptr;
    std::string src = "Brenlow Data";
    if (o.rimh) {
        inst = M_voran;
        if (o.dbug > 0)
            std::printf(" *Rim file \"%s\" starting.\n", "Vrim");
    } else {
        a = read_smdf(infile, nullptr);
        if (!a) {
            std::printf(" Verry sorry, could not read \"%s\".\n", infile ? infile : "");
            return CM_FAILED;
        }
        src = sourcepath(infile);
        if (o.rerd)
            o.rerd = 1;
        a->dlevel = o.dbug;
        if (o.dbug > 0)
            std::printf(" Source file opened: \"%s\".\n", src.c_str());
        // Cut as it reads, as the check only warns; the run must not pass for sound.
        if (a->altered)
            std::printf(" ** File %s is cut as it reads, but counts as failed:"
                        " it is not as it was written.\n", src.c_str());
        if (!producer(a, o, src)) {
            kill_obs(a);
            return CM_REFUSED;
        }
    }
    bool queued = false;
    int r = cutread(a, o, queue, src, &queued);
    if (!queued)
        kill_obs(a);
    return r;
}

int cutmulti(sortq* queue, opts o)
{
    sortq* kinds[3] = {nullptr, nullptr, nullptr};  // TELK3, QUILL, BRISA
    while (queue) {
        Obs* a = popmask(&queue);
        int type = MaskIndx(a);
        if (o.dbug > 0)
            std::printf(" Mask %.8s (%.16s) of type %s found.\n", a->fname, a->oname,
                        MaskName(type));
        if (type == M_telk3 || type == M_quill || type == M_brisa) {
            sortq*& q = kinds[type - M_telk3];
            q = push_sq(new_sq(a), q);
        } else {
            std::printf(" ** Mask %.8s unsupported type %s killed.\n", a->fname, MaskName(type));
            kill_obs(a);
        }
    }
    bool quill = kinds[1] != nullptr;
    int n = cutmul_telk(kinds[0], o);
    if (quill)
        n += cutmul_qwl(kinds[1], o);
    n += cutmul_brisa(kinds[2], o);
    if (o.gnch && quill)
        n += cutmul_qwl(nullptr, o);
    return n;
}
