// The road of one observation file through the engine: read and check the
// observation, place its objects, keep what fits the mask, resolve the conflicts,
// write the object files, extend the slits and write the slit-mask definition file.
// Each check that refuses the file prints its reason and the file is skipped.
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/files.h"
#include "core/lists.h"
#include "core/strutil.h"
#include "engine/conflict.h"
#include "engine/cutcfg.h"
#include "engine/deconflict.h"
#include "engine/echelle.h"
#include "engine/objcheck.h"
#include "engine/objlist.h"
#include "engine/pathorder.h"
#include "engine/plate.h"
#include "engine/place.h"
#include "engine/qwlap.h"
#include "engine/slitext.h"
#include "engine/smdf.h"
#include "engine/sortq.h"
#include "korvath.h"
#include "optics/classify.h"
#include "signing/status.h"
#include "signing/versions.h"

namespace {

constexpr double NS_MIN = 0.00436;  // rad: smaller nod-and-shuffle rotations are none
constexpr int COUNT_LOUD = 6;       // run counters above this are always printed
constexpr int TELE_ANSWER = 30;     // bytes of the answers to the console questions
constexpr int GO_ANSWER = 15;

struct obs_free {
    void operator()(Obs* o) const { kill_obs(o); }
};
struct ring_free {
    void operator()(objq* q) const { kill_objq(q); }
};

// What the road keeps of one file.
struct trip {
    const char* filename;
    runopts o;
    std::unique_ptr<char, decltype(&free)> path{nullptr, &free};
    std::unique_ptr<Obs, obs_free> obs;
    std::unique_ptr<objq, ring_free> rob;  // inactive objects taken out before extension
    bool qwlap = false;
    bool ns = false;   // nod-and-shuffle rotation
    bool ucl = false;  // an uncut slit length
    int targets = 0;   // targets the object lists gave, before placement, bounds and conflicts
    int window = 0;    // the plot window's result
    std::vector<std::string> written;  // the files of the mask written so far
};

const char* iname(const Obs* a)
{
    return a->Instr_mt && a->Instr_mt->name ? a->Instr_mt->name : "";
}

bool yes(const char* prompt, int size)
{
    char buf[TELE_ANSWER];
    askme(buf, size < TELE_ANSWER ? size : TELE_ANSWER, prompt);
    // No answer came (the input has ended): what follows starts a line of its own.
    if (feof(stdin) || ferror(stdin)) putchar('\n');
    return strncasecmp(buf, "yes", 3) == 0;
}

bool locate_and_read(trip& t, element* gs)
{
    t.path.reset(locread(t.filename, ", .obs, .obsl", nullptr));
    FILE* f = t.path ? iopen(t.path.get(), "r") : nullptr;
    if (!f) {
        printf(" ** Could not find a \"%s\" obs file.\n", t.filename);
        return false;
    }
    if (t.o.wlevel > 0) printf("Processing %s.\n", t.filename);
    t.obs.reset(read_obsfile(f, gs));
    verifide(f, dodebug - 1);
    iclose(f);
    if (t.o.agrf) t.obs->Flag |= OF_EXACTROT;
    return true;
}

bool elements_present(trip& t)
{
    Obs* a = t.obs.get();
    if (!a->Instr_mt) {
        printf(" ** Sorry, no instrument found in %.8s\n", a->fname);
        return false;
    }
    int fx = FeatIndx(a);
    t.qwlap = fx == F_qwlap;
    if (t.o.wlevel > 0) printf(" ** FeatIndex = %d; qwlap = %d\n", fx, t.qwlap ? 1 : 0);
    if (!a->Disperser && !t.qwlap) {
        printf(" ** Sorry, no disperser found for %.8s\n", a->fname);
        return false;
    }
    return true;
}

// A grism without solution for the order sends every spectrum off the detector
// (grwavc has said so): the mask would hold alignment holes and sky areas alone.
bool grism_solved(const trip& t)
{
    const Obs* a = t.obs.get();
    if (!(a->Flag & OF_UNSOLVED) || t.qwlap) return true;
    printf(" ** No grism solution for %s (%s, order %d): no spectrum reaches the detector.  Processing denied.\n",
           t.filename, a->Disperser && a->Disperser->name ? a->Disperser->name : "", a->order);
    return false;
}

// The designer writes a blank of the file's name as '_' in FILENAME, which has no
// blanks: there '_' stands for either.
bool same_name(const char* file, const char* fname)
{
    for (int i = 0; i < FNAME_LEN; ++i) {
        if (file[i] != fname[i] && !(file[i] == ' ' && fname[i] == '_')) return false;
        if (!file[i]) break;
    }
    return true;
}

bool name_matches(const trip& t)
{
    const Obs* a = t.obs.get();
    if (!t.o.mexit || same_name(cfilename(t.filename), a->fname)) return true;
    printf(" ** File name error.  Reading \"%s\"\n", t.filename);
    printf("   -- has internal file name: \"%-.8s\".\n", a->fname);
    printf("  Names must match.  Processing denied.\n");
    printf("  (Use -m flag to bypass this test).\n");
    return false;
}

void producer_lines(const trip& t, const char* lead, const Vers* v, const char* verdict)
{
    char* vt = fvstr(v ? v->v : 0);
    printf(" %s  The %s software version %s\n", lead, v && v->tag ? v->tag : "Unknown", vt);
    printf("  which produced %s", t.path.get());
    printf(" is %s.\n", verdict);
    free(vt);
}

bool producer_accepted(const trip& t)
{
    if (t.o.quik) return true;
    const Vers* v = t.obs->source;
    Pvfs* own = makevfs();
    int r = comp_vers(v, own);
    kill_pvfs(own);
    if (r < -1) {
        producer_lines(t, "** Sorry.", v, r == -2 ? "Obsolete" : "Unknown");
        printf("  Please fix that.  Processing denied.\n");
        printf("  To fix it: plenor -r %s checks the file and writes it with the designer's"
               " \"# Written By:\" line.\n", t.filename);
        return false;
    }
    if (r == -1 || r == 1) {
        producer_lines(t, "* Warning!", v, r < 0 ? "Older" : "Beta (test)");
        printf("  For best results, use Current software.\n");
    }
    return true;
}

void apply_settings(trip& t)
{
    Obs* a = t.obs.get();
    check_temp(a, CDhead);
    a->dlevel = t.o.wlevel;
    if (t.o.ralin) a->Flag |= OF_AUTOREF;
    if (a->dlevel > 2) dumpobs(a);
    if (t.o.pnam) a->Flag |= OF_PLOTNAMES;
    if (t.o.quik) {
        a->slext = 0;
        a->Flag &= ~OF_PLOTNAMES;
        if (a->dlevel > 0) printf(" -- Quick Look execution. --\n");
    }
}

bool telescope_fits(const Obs* a)
{
    const char* tel = a->Tel_scope ? a->Tel_scope->name : nullptr;
    const char* in = iname(a);
    if (strstr(in, "VORAN")) return tel && strcmp(tel, "Corvalen") == 0;
    if (strstr(in, "TELK"))
        return tel && (strcmp(tel, "Corvalen2") == 0 || strcmp(tel, "Qor2NoADC") == 0);
    printf(" Unknown instrument %s.\n", in);
    return false;
}

bool telescope_accepted(const trip& t)
{
    const Obs* a = t.obs.get();
    if (telescope_fits(a)) return true;
    const char* tel = a->Tel_scope && a->Tel_scope->name ? a->Tel_scope->name : "(none)";
    printf(" ** Telescope incompatable with instrument -");
    printf(" %s for %s %c!\n", tel, iname(a), 7);
    if (yes(" -- Is this intentional? ", TELE_ANSWER)) return true;
    printf(" Please change TELESCOPE line in .obs file.\n");
    return false;
}

bool inbounds(double w)
{
    return w >= WL_MIN && w <= WL_MAX;
}

bool wavelengths_inbounds(const Obs* a)
{
    const char* why = nullptr;
    if (!inbounds(a->pb.blue) || !inbounds(a->pb.red))
        why = "** Wavelength limits out of bounds.";
    else if (!inbounds(a->pb2.blue) || !inbounds(a->pb2.red))
        why = "** Detector wavelength limits out of bounds.";
    else if (!inbounds(a->cw))
        why = "** Center wavelength out of bounds.";
    else if (!inbounds(a->sw))
        why = "** Spectrum central wavelength out of bounds.";
    if (why) printf("%s\n", why);
    return !why;
}

bool rotator_free(const Obs* a)
{
    const namlist* n = a->pcom;
    if (n) do {
            const char* s = n->name ? n->name : "";
            if (strstr(s, "Rotator conflict") && strstr(s, "Horizon to Horizon")) {
                printf("** Found Rotator conflict from Horizon to Horizon,\n");
                printf("**  OR the field is too far north to be observed.\n");
                return false;
            }
            n = n->next;
        } while (n != a->pcom);
    return true;
}

bool guide_stars_present(const trip& t)
{
    const Obs* a = t.obs.get();
    if (InstNdx(a) != I_voran || t.qwlap || a->reflimit < 1) return true;
    int good = (a->gp1.ep != 0) + (a->gp2.ep != 0);
    if (good >= 2) return true;
    printf("\n ***  --  --  --  --  --  --  --  ***\n");
    printf(" *** Please select 2 guide stars! ***\n");
    printf(" ***  --  --  --  --  --  --  --  ***\n\n");
    return t.o.quik || t.o.gsrx;
}

void ns_warning(int* count, const char* l1, const char* l2)
{
    static const char FRAME[] = " **  *  *  *  *  *  *  *  *  *  *  *  *  *  **";
    if ((*count)++ == 0) printf(" \n");
    printf("%s\n%s\n%s\n", FRAME, l1, l2);
    printf(" ** This is likely a mistake, please check. **\n%s\n", FRAME);
}

bool nod_shuffle_plausible(trip& t)
{
    const Obs* a = t.obs.get();
    t.ns = std::fabs(a->nrbias) > NS_MIN;
    t.ucl = a->dca != 0 || a->dcb != 0;
    bool voran = InstNdx(a) == I_voran;
    const char* dis = a->Disperser && a->Disperser->name ? a->Disperser->name : "";
    int n = 0;
    if (voran && !t.qwlap && strcasecmp(dis, "LDP_Prism") == 0 && !t.ns)
        ns_warning(&n, " **  The LDP Prism is being used, but the   **",
                   " **  Nod & Shuffle mode is not selected.    **");
    if (voran && t.ucl && !t.ns)
        ns_warning(&n, " **  An uncut length is specified, but the  **",
                   " **  Nod & Shuffle mode is not selected.    **");
    if (t.ns && !t.ucl)
        ns_warning(&n, " **  The Nod & Shuffle mode is selected,    **",
                   " **  but no uncut slit length is specified. **");
    return n == 0 || yes(" ** Do you wish to continue [no|yes] ? ", GO_ANSWER);
}

// A line or value that a reader refused leaves an observation other than the one
// asked for: it is not designed.
bool nothing_refused(const trip& t)
{
    if (!(t.obs->Flag & OF_REFUSED)) return true;
    printf(" ** Lines or values of %s were refused.  Processing denied.\n", t.filename);
    return false;
}

// Without a CENTER line, or with the one of a centre not set, the field would sit
// at the pole, where none of its objects is; the slicer-aperture mode cuts its
// subfields wherever the field is, and the position-independent mask wants no field.
bool centre_given(const trip& t)
{
    const Obs* a = t.obs.get();
    if (t.qwlap || !centre_unset(a) || no_field(a)) return true;
    if (a->centre_line > 0)
        printf(" ** %s line %d: the field centre is unset (CENTER 24:00:00 +90:00:00).  Processing denied.\n",
               t.path.get(), a->centre_line);
    else
        printf(" ** %s has no CENTER line: the field centre is not given.  Processing denied.\n",
               t.path.get());
    return false;
}

// The observation is sound enough to place its objects.
bool checks_pass(trip& t)
{
    if (!nothing_refused(t) || !elements_present(t) || !grism_solved(t) || !centre_given(t) ||
        !name_matches(t) || !producer_accepted(t))
        return false;
    apply_settings(t);
    const Obs* a = t.obs.get();
    return telescope_accepted(t) && wavelengths_inbounds(a) && rotator_free(a) &&
           guide_stars_present(t) && nod_shuffle_plausible(t);
}

// The lists not read, each with its line and what it held: "a.cat (line 20, empty)".
std::string named(const std::vector<unread_list>& unread)
{
    std::string text;
    for (const unread_list& u : unread)
        text += (text.empty() ? "" : ", ") + u.name + strfmt(" (line %d", u.at.line) +
                (u.held.empty() ? "" : ", " + u.held) + ")";
    return text;
}

// A list named but not read leaves a mask of the other lists alone, not the field
// the observation describes: it is made only when the astronomer says so.
bool lists_accepted(const trip& t, const std::vector<unread_list>& unread)
{
    if (unread.empty()) return true;
    const size_t n = unread.size();
    printf(" \n ** %zu of the %d object lists of %s %s not read: the mask would hold the objects of the"
           " others alone.\n", n, listcount(t.obs->objfiles), t.filename, n == 1 ? "was" : "were");
    if (yes(" ** Do you wish to continue [no|yes] ? ", GO_ANSWER)) return true;
    printf(" ** Object %s not read: %s of %s.  Processing denied.\n", n == 1 ? "list" : "lists",
           named(unread).c_str(), unread.front().at.file.c_str());
    return false;
}

// Why an observation has no object at all; lists that opened are named with what
// they held.
std::string no_objects(const trip& t, const std::vector<unread_list>& unread)
{
    if (t.qwlap) return "its front end has no subfields";
    if (!t.obs->objfiles) return "no object list is named";
    const auto opened = [](const unread_list& u) { return !u.held.empty(); };
    if (std::none_of(unread.begin(), unread.end(), opened)) return "none of its object lists can be read";
    return "its object lists give none: " + named(unread);
}

bool objects_placed(trip& t)
{
    Obs* a = t.obs.get();
    if (t.ucl && a->default_slit.shape == RECTANGLE && strncasecmp(iname(a), "VORAN_l", 7) == 0)
        a->Flag |= OF_EXACTROT;
    std::vector<unread_list> unread;
    fill_objects(a, &unread);
    t.targets = 0;
    if (const objq* q = a->ob) do {
            t.targets += q->type == OBJ_OBJECT;
            q = q->next;
        } while (q != a->ob);
    if (!nothing_refused(t)) return false;
    if (!a->ob) {
        printf(" ** No objects for %s: %s.  Processing denied.\n", t.filename, no_objects(t, unread).c_str());
        return false;
    }
    if (!lists_accepted(t, unread)) return false;
    if (t.ns) {
        t.o.wings = 0;
        a->slext = 0;
    }
    dbroq("Start", a);
    int n = listcount(a->ob);
    if (a->dlevel > 1) printf(" Total of %d objects read.\n", n);
    int count = t.qwlap ? n : object_setup(a);
    if (a->dlevel > 1) printf(" Setup found %d objects.\n", count);
    dbroq("Did setup", a);
    fflush(stdout);
    if (a->dlevel > 1) printf(" Flag = %08X \n", a->Flag);
    if (!(a->Flag & OF_SLLONG)) return true;
    printf("** !! Spectral range is too large.\n");
    printf("  All spectra are too large for the detector.\n");
    printf("  Reduce wavelength limits or dispersion!\n");
    return a->dlevel > 1;
}

void sort_ring(trip& t)
{
    Obs* a = t.obs.get();
    add_gaps(a);
    a->ob = sort_obj(a->ob, sort_decide);
    if (a->dlevel > 2 && !t.qwlap) {
        printf(" Sorted queue on Bx\n");
        show_objqd(a->ob);
    }
    int act = active_objs(a->ob);
    int e = sort_check(a->ob, sort_decide);
    if (e > 0)
        printf(" *!* Sort order failed %d times for %d!\n", e, act);
    else if (a->dlevel > 1)
        printf("  =*= Sorted %d active objects successfully.\n", act);
}

// The bounds are those of the unrotated mask.
void bound_mask(trip& t)
{
    Obs* a = t.obs.get();
    rotobj(a->ob, 1, -a->nrbias);
    int m = mask_space(a);
    rotobj(a->ob, 1, a->nrbias);
    if (a->dlevel > 0 && m > 0) printf(" Removed %d objects outside mask bound.\n", m);
}

bool objects_checked(const trip& t)
{
    if (object_check(t.obs->ob) <= 0) return true;
    if (!t.o.cexit) {
        printf(" Executing as requested despite ERRORS.\n\n");
        return true;
    }
    printf(" If you would like to accept these errors, and continue execution,\n");
    printf(" execute this program with the \"-c\" flag in the command line.\n\n");
    return false;
}

void counter(int n, const char* what, int dlevel)
{
    if (dlevel > 0 || n > COUNT_LOUD) printf(" %4d objects %s.\n", n, what);
}

void find_conflicts(trip& t)
{
    Obs* a = t.obs.get();
    dbroq("Before scan", a);
    if (a->dlevel > 1) {
        printf(" Scanning %d objects for conflicts...\n", active_objs(a->ob));
        fflush(stdout);
    }
    int c = scan_conflicts(a);
    if (a->dlevel > 0) printf(" Found %d conflicts.\n", c);
    dbroq("After scan", a);
    if (a->dlevel > 1) check_cfcount(a->ob, "Main:2");
    counter(Nfaroff, "removed as FAR off detector", a->dlevel);
    counter(Noutdet, "flagged outside detector", a->dlevel);
    counter(Nduppos, "flagged as duplicates", a->dlevel);
    if (a->dlevel > 0) {
        int n = listcount(a->ob), act = active_objs(a->ob);
        printf(" Of %d total objects, %d are active, %d inactive.\n", n, act, n - act);
    }
}

void resolve_conflicts(trip& t)
{
    Obs* a = t.obs.get();
    if (t.o.test) t.o.gsrx &= 0x5;
    int d = drop_single_confs(a);
    if (a->dlevel > 0)
        printf(" Removed %d single conflict objects, leaving %d active objects.\n", d,
               active_objs(a->ob));
    dbroq("Before deconflict", a);
    if (a->dlevel > 1) {
        printf(" Removing conflicts...\n");
        fflush(stdout);
    }
    d = deconflict(a);
    if (a->dlevel > 0) printf(" Removed %d conflicting objects.\n", d);
    if (a->dlevel >= 0) repobj(a->ob);
    dbroq("After deconflict", a);
    if (a->dlevel >= 0) {
        int r = repconf(a);
        if (a->dlevel > 0 || r > 0) printf("  %d remaining conflicts.\n", r);
    }
}

// Targets the lists gave all kept off by their use counts (an object file with use
// counts named again): the note names the limit to change.
void used_up(const trip& t)
{
    const Obs* a = t.obs.get();
    int over = 0;
    for (const objq* q : members(a->ob))
        over += q->type == OBJ_OBJECT && q->use > a->reuseob;
    if (t.targets == 0 || over < t.targets) return;
    printf(" ** All %d targets of %s are kept off by use counts above REPOBJ %d: raise REPOBJ, or name the"
           " original list in place of the one with use counts.\n", t.targets, t.filename, a->reuseob);
}

// A mask whose lists gave targets is cut for them: with none landed, however they
// were lost (bounds, conflicts, an overlap that keeps every spectrum off the
// detector), its alignment holes and areas alone are refused. Lists of areas alone
// make a mask of them, as the slicer-aperture mode does of its subfields. A refused
// mask and its use counts are not written; a quick look shows the same note.
bool anything_on_mask(const trip& t)
{
    int holes = 0, areas = 0;
    const int mtype = MaskIndx(t.obs.get());
    const objq* q = t.obs->ob;
    if (q) do {
            if ((q->flag & OBF_ACTIVE) && !(q->flag & OBF_EXEMPT)) {
                if (q->type == OBJ_OBJECT) return true;
                // The line of an area gives the cutter no shape: it cuts what it reads.
                const objq w = as_written(q, t.obs.get());
                if (q->type == OBJ_AREA && area_cut(&w, mtype)) {
                    if (t.qwlap || t.targets == 0) return true;
                    ++areas;
                }
                holes += q->type == OBJ_REFERENCE;
            }
            q = q->next;
        } while (q && q != t.obs->ob);
    const char* deny = t.o.quik ? "" : "  Processing denied.";
    if (holes == 0 && areas == 0) {
        printf(" ** No object lands on the mask of %s.%s\n", t.filename, deny);
    } else {
        std::string only;
        if (holes > 0) only = "alignment holes (" + std::to_string(holes) + ")";
        if (holes > 0 && areas > 0) only += " and ";
        if (areas > 0) only += "areas (" + std::to_string(areas) + ")";
        printf(" ** No target lands on the mask of %s, only %s.%s\n", t.filename, only.c_str(), deny);
    }
    used_up(t);
    return false;
}

void alignment_banner(const char* middle)
{
    printf(" \n ** * * * * * * * *  ERROR  * * * * * * * * **\n%s\n", middle);
    printf(" **    This mask may not be observable!     **\n");
    printf(" ** * * * * * * * * * * * * * * * * * * * * **\n");
}

bool alignment_accepted(const trip& t)
{
    Obs* a = t.obs.get();
    a->actref = RefCount(a->ob);
    int n = a->actref;
    bool error = false;
    if (n == 0 && a->reflimit < 1) {
        printf(" ** Special Mask with NO ALIGNMENT (Position Independent)\n");
    } else if (n == 0) {
        alignment_banner(" ** NO alignment objects exist on the mask! **");
        error = true;
    } else if (n <= 3 && a->reflimit < 1) {
        printf(" ** Found %d of %d ALIGNMENT objects.  Strange...\n", n, a->reflimit);
        error = true;
    } else if (n <= 3) {
        char line[64];
        snprintf(line, sizeof line, " **  %d alignment objects exist on the mask! **", n);
        alignment_banner(line);
        error = true;
    }
    if (!error || !t.o.aexit) return true;
    printf(" \n");
    return yes(" ** Do you wish to continue [no|yes] ? ", GO_ANSWER);
}

// Whether a file of the mask (the suffix of its name) was written or not wanted, as
// the writers' result says; one written is kept for the closing line of a failure.
bool kept(trip& t, int result, const char* suffix)
{
    if (result == 0) t.written.push_back(smdf_stem(t.obs->fname) + suffix);
    return result >= 0;
}

// Use counts go out before the inactive objects leave the ring; a quick look is a
// preview, which never counts as a use. False when a file could not be written: the
// mask is still made, but the file counts as failed.
bool write_object_files(trip& t)
{
    Obs* a = t.obs.get();
    const bool counts = !t.o.quik;
    bool ok = !counts || kept(t, write_obf(a, 0), ".obw");
    t.rob.reset(inact_obj(a));
    if (counts && t.o.actf) ok = kept(t, write_obf(a, 1), ".obx") && ok;
    dbroq("Mask queue", a);
    return ok;
}

// A FILENAME cut to its 8 characters may name the mask of another file: the mask
// says where it goes, and whether it takes the place of one there.
void name_cut_mask(const trip& t)
{
    if (!(t.obs->Flag & OF_NAMECUT)) return;
    const std::string smf = smdf_stem(t.obs->fname) + ".SMF";
    printf(" * The mask of %s is written to %s%s.\n", t.filename, smf.c_str(),
           access(smf.c_str(), F_OK) == 0 ? ", in place of the one there" : "");
}

bool finish_mask(trip& t)
{
    Obs* a = t.obs.get();
    extend_slits(a);
    if (t.o.wings) add_wings(a);
    if (t.o.reord && !t.o.quik) a->ob = reorder(a->ob, (listcount(a->ob) + 5) / 2, 2);
    rotobj(a->ob, 1, -a->nrbias);
    bool ok = true;
    if (!t.o.quik && !t.o.gsrx) {
        name_cut_mask(t);
        ok = kept(t, write_smdf(a), ".SMF");
    }
    if (t.o.gsrx) printf(" ** No Mask Definition file written! **\n");
    if (t.o.dplot && !t.qwlap) t.window = pwin(a, t.o.test ? 1 : 0);
    return ok;
}

// The road up to the writing; false when the file is refused.
bool designed(trip& t, element* gs)
{
    if (!locate_and_read(t, gs) || !checks_pass(t) || !objects_placed(t)) return false;
    sort_ring(t);
    bound_mask(t);
    if (!objects_checked(t)) return false;
    find_conflicts(t);
    resolve_conflicts(t);
    return anything_on_mask(t) ? alignment_accepted(t) : t.o.quik;
}

// Every refusal, a question not answered yes among them, and every file that could
// not be written (which leaves nothing of itself) end saying what stays of the run.
void unfinished(const trip& t)
{
    std::string files;
    for (const std::string& f : t.written) files += (files.empty() ? "" : ", ") + f;
    if (files.empty()) printf(" -- Nothing written for %s.\n", t.filename);
    else printf(" -- Only %s written for %s.\n", files.c_str(), t.filename);
}

bool travel(trip& t, element* gs)
{
    bool done = designed(t, gs);
    if (done) {
        const bool written = write_object_files(t);
        done = finish_mask(t) && written;
    }
    if (!done) unfinished(t);
    return done;
}

}  // namespace

// A field dense enough can hold more conflicting pairs than memory. What the file
// built is left as it stands (an allocation may have failed halfway through a
// record) and no further file is tried.
int road(const char* filename, element* gs, runopts o)
{
    fresh_state();
    trip t;
    t.filename = filename;
    t.o = std::move(o);
    try {
        if (!travel(t, gs)) return KV_REFUSED;
    } catch (const std::bad_alloc&) {
        t.rob.release();
        t.obs.release();
        tdiscard();
        fflush(stdout);
        fprintf(stderr, " ** Out of memory with \"%s\": no mask written, korvath stops.\n", filename);
        return KV_NOMEMORY;
    }
    return t.window ? KV_NOWINDOW : KV_OK;
}
