// Reading G-code back and estimating its cutting time.
#include "brenlow/estimate.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/constants.h"
#include "core/files.h"

// The order must match the indices category() returns: find_times puts dwells in 7 and sums every
// timed move into 8.
const char* const ex[9] = {"Slow cutting", "Fast cutting", "Rough Cutting",
                           "Engraving",    "Off, slow",    "Off, fast",
                           "Vertical",     "Pause",        "Total:"};
// Shared by the whole file: notes() sets ComTime while a file is read, find_times() overwrites the
// per-category totals and seg, and Acon is only read here.
timing Timing;

void reset_timing()
{
    // Assigning a fresh timing also zeroes Acon, so movetime then reduces to d / f with no
    // acceleration cost until Acon is set again.
    Timing = timing();
}

namespace {

// buf holds LINEMAX + 1 bytes, so fgets returns at most 249 characters; the rest of a longer line
// arrives as a new line with its own line number.
constexpr int LINEMAX = 249;   // characters of a line; longer lines come in pieces
constexpr int MAXWORDS = 41;   // words of a line that are read
constexpr char BLANKS[] = " \f\n\r\t\v\xA0\xC2";
constexpr char TIMELABEL[] = "Estimated cutting time:";

// strchr also matches the terminating NUL of BLANKS, so '\0' is excluded first; otherwise the
// skipping loops would treat the string's end as a blank and run past it.
bool blank(char c)
{
    return c != '\0' && std::strchr(BLANKS, c) != nullptr;
}

// Incremental words add to ML_UNSET, so a coordinate never set absolutely stays below -1e10 and
// still counts as unset.
bool unset(const vect3& v)
{
    return v.x < -1e10 || v.y < -1e10 || v.z < -1e10;
}

struct reader {
    int dbug, gdbug;
    // State kept across lines.
    vect3 pos = {ML_UNSET, ML_UNSET, ML_UNSET};
    // scale is 25.4 after G20, so coordinates, arc offsets and feeds are all held in millimetres.
    double feed = 0, scale = 1, pause = 0;
    bool incr = false, ended = false;
    // saved holds the motion mode across a dwell line; par is the P value taken after G80.
    int motion = 0, saved = 0, laser = 0, afoc = 0, par = 0, xac = 0;
    // Copied into the next move node's begl by movenode, then cleared.
    int switched = 0;  // a laser switch waits for the next move node
    int lineno = 0, doubles = 0;
    // lastmove is the latest move node that took no comment; a laser switch sets its endl.
    mlist *head = nullptr, *tail = nullptr, *lastmove = nullptr;
    std::string comment;  // text no node has taken yet
    // Set when a comment has text; the next move node takes that text, and a newer comment before
    // then replaces it.
    bool pending = false;
    // State of the current line.
    vect3 start{}, ctr{};
    int moves = 0, gcount = 0, words = 0;
    bool dwell = false, g80 = false;
};

mlist* append(reader& r, int interp, vect3 v)
{
    // calloc leaves next, begl, endl and com zero; each node copies the modal state current at its
    // creation.
    mlist* n = static_cast<mlist*>(std::calloc(1, sizeof(mlist)));
    n->interp = interp;
    n->v = v;
    n->ctr = {ML_UNSET, ML_UNSET, ML_UNSET};
    n->laser = r.laser;
    n->afoc = r.afoc;
    n->par = r.par;
    n->xac = r.xac;
    n->feed = r.feed;
    n->last = r.tail;
    if (r.tail)
        r.tail->next = n;
    else
        r.head = n;
    r.tail = n;
    return n;
}

// The copy includes the terminator; freeml releases it with free().
char* dupstr(const std::string& s)
{
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// G words: the code, its note at debug level 2, whether it counts towards the
// double-G test, and what it does.
struct gword {
    int code;
    const char* note;
    bool counts;
    void (*act)(reader&, int);
};

// Searched linearly for the first matching code; unknown codes still add to gcount, so they count
// towards the double-G warning.
const gword gwords[] = {
    {1, " -- Linear mode G1\n", true, [](reader& r, int) { r.motion = 1; }},
    {2, " -- Circular CW mode G2\n", true, [](reader& r, int) { r.motion = 2; }},
    {3, " -- Circular CCW mode G3\n", true, [](reader& r, int) { r.motion = 3; }},
    {4, " -- Dwell G4 (x used)\n", false,
     [](reader& r, int) {
         r.dwell = true;
         // readline restores motion from saved after the line, so a G4 on a line does not keep the
         // mode of that line's words.
         r.saved = r.motion;
     }},
    {20, " -- Inch measure G20\n", true, [](reader& r, int) { r.scale = 25.4; }},
    {21, " -- Metric measure G21\n", true,
     [](reader& r, int) {
         r.scale = 1;
         std::printf(" !! DANGER -- Metric measure file!\n");
     }},
    {52, nullptr, true,
     [](reader& r, int) {
         if (r.gdbug > 0)
             std::printf(" -- Local Offset used!\n");
     }},
    {54, " -- Work Offset G%2d\n", true, [](reader&, int) {}},
    {55, " -- Work Offset G%2d\n", true, [](reader&, int) {}},
    {56, " -- Work Offset G%2d\n", true, [](reader&, int) {}},
    {57, " -- Work Offset G%2d\n", true, [](reader&, int) {}},
    {58, " -- Work Offset G%2d\n", true, [](reader&, int) {}},
    {59, " -- Work Offset G%2d\n", true, [](reader&, int) {}},
    {61, " -- Exact stop mode G61\n", true, [](reader& r, int) { r.xac = 1; }},
    {64, " -- Cutting Mode G64\n", true, [](reader& r, int) { r.xac = 0; }},
    {80, " -- Parameter value follows\n", true, [](reader& r, int) { r.g80 = true; }},
    {90, " -- Absolute coordinates G90\n", true, [](reader& r, int) { r.incr = false; }},
    {91, " -- Incremental mode G91\n", true, [](reader& r, int) { r.incr = true; }},
};

// M words: the code, the pause it adds (seconds) and what it does.
struct mword {
    int code;
    double pause;
    void (*act)(reader&);
};

void laserswitch(reader& r, int on)
{
    // Marks a stop on both sides of the switch: endl on the move before it and begl on the next
    // move, which find_times counts as acceleration stops.
    r.laser = on;
    if (r.lastmove)
        r.lastmove->endl = 1;
    r.switched = 1;
}

// Pauses are seconds added to r.pause; readline turns them into a dwell node after the line.
const mword mwords[] = {
    {0, 0, [](reader&) {}},
    {30, 0, [](reader& r) { r.ended = true; }},
    {4, 0.005, [](reader& r) { laserswitch(r, 1); }},
    {5, 0.005, [](reader& r) { laserswitch(r, 0); }},
    {8, 0.5, [](reader&) {}},
    {9, 0.25, [](reader&) {}},
    {10, 0, [](reader&) {}},
    {14, 0.25, [](reader&) {}},
    {15, 0.25, [](reader&) {}},
    {16, 0, [](reader& r) { r.afoc = 2; }},
    {17, 0, [](reader& r) { r.afoc = 0; }},
    {18, 0, [](reader& r) { r.afoc |= 1; }},
    {19, 0.5, [](reader& r) { r.afoc &= ~1; }},
};

// Whole-number code of a G or M word; -1 for one out of range.
int code(double v)
{
    // Truncates toward zero (4.9 gives 4); values of 1e6 or more match no table entry and are
    // reported as unknown.
    return std::fabs(v) < 1e6 ? int(v) : -1;
}

void gcode(reader& r, double v)
{
    int c = code(v);
    for (const gword& g : gwords) {
        if (g.code != c)
            continue;
        if (g.counts)
            r.gcount++;
        if (r.gdbug > 1 && g.note)
            std::printf(g.note, c);
        g.act(r, c);
        return;
    }
    r.gcount++;
    std::printf(" ?? (%d) Unknown G code %d\n", r.lineno, c);
}

void mcode(reader& r, double v)
{
    int c = code(v);
    for (const mword& m : mwords) {
        if (m.code != c)
            continue;
        r.pause += m.pause;
        m.act(r);
        return;
    }
    std::printf(" ?? (%d) Unknown M code %d\n", r.lineno, c);
}

void coordinate(reader& r, double* axis, double v)
{
    // Counting here is what makes readline build a move node for the line.
    r.moves++;
    *axis = r.incr ? *axis + v * r.scale : v * r.scale;
}

void word(reader& r, char letter, double v, bool first)
{
    switch (letter) {
    case 'F':
        r.feed = v * r.scale;
        if (r.gdbug > 1)
            std::printf(" -- Feed rate %5.2f\n", r.feed);
        break;
    case 'G':
        gcode(r, v);
        break;
    case 'M':
        mcode(r, v);
        break;
    case 'X':
        if (r.dwell) {
            r.moves++;
            r.pause = v;  // the dwell replaces pauses of the same line
        } else {
            coordinate(r, &r.pos.x, v);
        }
        break;
    case 'Y':
        coordinate(r, &r.pos.y, v);
        break;
    case 'Z':
        coordinate(r, &r.pos.z, v);
        break;
    case 'I':
        r.ctr.x = v * r.scale;
        break;
    case 'J':
        r.ctr.y = v * r.scale;
        break;
    case 'K':
        r.ctr.z = v * r.scale;
        break;
    case 'P':
        // P is only a parameter set when G80 came earlier on the same line; both readline and this
        // case clear g80.
        if (r.g80)
            r.par = code(v);
        r.g80 = false;
        break;
    case 'N':
        if (r.gdbug > 2)
            std::printf("Line %d.\n", code(v));
        if (!first)
            std::printf(" ** (%d) Line N%05d not first token!\n", r.lineno, code(v));
        break;
    case 'E':
        std::printf(" -- (%d) Tool offset %d not supported!\n", r.lineno, code(v));
        break;
    case 'T':
        std::printf(" -- (%d) Tool offset setting not supported!\n", r.lineno);
        break;
    default:
        std::printf(" ?? (%d) Unknown code \"%c\".\n", r.lineno, letter);
        break;
    }
}

// A number after a word letter: blanks, signs (each '-' flips), digits with one
// decimal point. A second point ends the number and the rest of the word is
// skipped. *p is left after what was read.
double number(const char** p)
{
    // Examples: "-.5" gives -0.5, "--3" gives 3, "1.2.3" gives 1.2 and skips to the next blank or
    // '(', and a letter with no digits gives 0.
    const char* s = *p;
    while (blank(*s))
        s++;
    double sign = 1;
    for (; *s == '-' || *s == '+'; s++)
        if (*s == '-')
            sign = -sign;
    std::string digits;
    bool point = false;
    for (; std::isdigit(static_cast<unsigned char>(*s)) || *s == '.'; s++) {
        if (*s == '.' && point) {
            while (*s && !blank(*s) && *s != '(')
                s++;
            break;
        }
        point = point || *s == '.';
        digits += *s;
    }
    *p = s;
    return digits.empty() ? 0 : sign * std::strtod(digits.c_str(), nullptr);
}

std::string firstword(const std::string& s, size_t* end)
{
    // end is an index into s; an all-blank string gives an empty word.
    size_t b = 0;
    while (b < s.size() && blank(s[b]))
        b++;
    size_t e = b;
    while (e < s.size() && !blank(s[e]))
        e++;
    *end = e;
    return s.substr(b, e - b);
}

// Notes on the instrument and the producer, and the time of an estimate comment
// after the end of the program.
void notes(reader& r, const std::string& text)
{
    // "Instrument: k" stores k in a -1 node; "Mask: m Instrument: k" skips one word and stores k
    // too; "By ..." or any text holding "mask file by " stores the whole text in a -3 node.
    size_t at = 0;
    std::string w1 = firstword(text, &at);
    std::string rest = text.substr(at);
    if (w1 == "Instrument:") {
        mlist* n = append(r, -1, {ML_UNSET, ML_UNSET, ML_UNSET});
        n->com = dupstr(firstword(rest, &at));
    } else if (w1 == "By" || text.find("mask file by ") != std::string::npos) {
        mlist* n = append(r, -3, {ML_UNSET, ML_UNSET, ML_UNSET});
        n->com = dupstr(text);
    } else if (w1 == "Mask:") {
        firstword(rest, &at);
        rest = rest.substr(at);
        if (firstword(rest, &at) == "Instrument:") {
            mlist* n = append(r, -1, {ML_UNSET, ML_UNSET, ML_UNSET});
            n->com = dupstr(firstword(rest.substr(at), &at));
        }
    }
    // Only an estimate after M30 counts: the same words in an object's comment
    // inside the program must not stand for the file's estimate.
    if (r.ended && text.compare(0, sizeof TIMELABEL - 1, TIMELABEL) == 0) {
        double t = 0;
        char unit[40] = "";
        if (std::sscanf(text.c_str() + sizeof TIMELABEL - 1, "%lf %39s", &t, unit) >= 1) {
            for (char* u = unit; *u; u++)
                *u = char(std::tolower(static_cast<unsigned char>(*u)));
            // A unit word starting with "hour" converts to minutes, so "1.50 hours" gives 90; any
            // other unit is read as minutes.
            Timing.ComTime = std::strncmp(unit, "hour", 4) == 0 ? t * 60 : t;
        }
    }
}

// A comment from the '(' at p to the last ')' of the line; returns the position
// after it.
const char* comment(reader& r, const char* p)
{
    // close is the last ')' of the rest of the line, so several comments on one line become one
    // text; an unbalanced line is only reported, and with no ')' the comment runs to the end.
    const char* close = std::strrchr(p, ')');
    int depth = 0;
    bool balanced = true;
    for (const char* q = p; *q; q++) {
        depth += *q == '(' ? 1 : *q == ')' ? -1 : 0;
        balanced = balanced && depth >= 0;
    }
    if (!balanced || depth != 0)
        std::printf(" ** Comment statement error (%d), text follows:\n %s \n", r.lineno, p);
    const char* b = p + 1;
    const char* e = close ? close : p + std::strlen(p);
    while (b < e && blank(*b))
        b++;
    while (e > b && blank(e[-1]))
        e--;
    // A comment that is blank after trimming neither sets pending nor reaches notes().
    if (e > b) {
        r.comment.assign(b, e);
        r.pending = true;
        if (r.gdbug > 1)
            std::printf(" Comment = \"%s\".\n", r.comment.c_str());
        notes(r, r.comment);
    }
    return close ? close + 1 : p + std::strlen(p);
}

// The node of a line with move words.
void movenode(reader& r, const char* line)
{
    mlist* n;
    if (r.dwell) {
        // A dwell line's node holds its seconds in v.x, taken from the X word.
        n = append(r, -2, {r.pause, 0, 0});
        r.pause = 0;
    } else {
        n = append(r, r.motion, r.pos);
        double* c[3] = {&r.ctr.x, &r.ctr.y, &r.ctr.z};
        const double p[3] = {r.pos.x, r.pos.y, r.pos.z};
        const double s[3] = {r.start.x, r.start.y, r.start.z};
        // A missing I/J/K becomes 0 in incremental mode or the end point in absolute mode;
        // incremental offsets are then added to the line's start, so start x 10 with I -5 gives
        // centre x 5.
        for (int i = 0; i < 3; i++) {
            if (*c[i] < -1e10)
                *c[i] = r.incr ? 0 : p[i];
            if (r.incr)
                *c[i] += s[i];
        }
        n->ctr = r.ctr;
    }
    n->begl = r.switched;
    r.switched = 0;
    // A node that takes a comment does not become lastmove, so a later laser switch marks an
    // earlier move's endl.
    if (r.pending) {
        n->com = dupstr(r.comment);
        r.pending = false;
    } else {
        r.lastmove = n;
    }
    // gcount counts the line's G words; the warning is printed for at most ten lines.
    if (r.gcount >= 2 && ++r.doubles <= 10)
        std::printf(" ** Double G command line %5d: \"%s\".\n", r.lineno, line);
}

void readline(reader& r, const char* line)
{
    r.ctr = {ML_UNSET, ML_UNSET, ML_UNSET};
    // start keeps the position before the line's words, for incremental arc centres.
    r.start = r.pos;
    r.moves = r.gcount = r.words = 0;
    r.dwell = r.g80 = false;
    bool cut = false;
    for (const char* p = line; *p;) {
        if (blank(*p)) {
            p++;
        } else if (*p == '(') {
            p = comment(r, p);
        } else if (!std::isalpha(static_cast<unsigned char>(*p))) {
            p++;
        } else {
            char letter = char(std::toupper(static_cast<unsigned char>(*p++)));
            double v = number(&p);
            // Words read before the limit have already changed the position, but cut stops the
            // line from getting a move node.
            if (++r.words > MAXWORDS) {
                std::printf(" ** (%d) More than %d words; the rest of the line is"
                            " ignored.\n", r.lineno, MAXWORDS);
                cut = true;
                break;
            }
            word(r, letter, v, r.words == 1);
        }
    }
    if (r.moves > 0 && !cut)
        movenode(r, line);
    // After the first dwell, arcs act only on their own line.
    if (r.dwell || r.saved != 0)
        r.motion = r.saved;
    // After a dwell line movenode has already zeroed pause, so only M-word pauses reach this node.
    if (r.pause > 0) {
        append(r, -2, {r.pause, 0, 0});
        r.pause = 0;
    }
}

// Minutes of a move of d mm at feed f (mm/min) with na stops, for an
// acceleration constant Acon (min^2/mm): full speed reached after a = Acon f.
double movetime(double d, double f, int na)
{
    if (d <= 0)
        return 0;
    // Example with Acon 1e-6, f 1000 and na 2: a is 0.001; for d 10, r is 9 and the time is 0.009
    // + 0.002 = 0.011 min; for d 0.5, r is negative and the time is 2 * sqrt(5e-7), about 0.0014
    // min.
    double a = Timing.Acon * f;
    double r = d - na * 0.5 * f * a;
    return r > 0 ? r / f + na * a : na * std::sqrt(Timing.Acon * d);
}

// Length (mm) of the path of node n from p: straight, or an arc about ctr in the
// x-y plane (a turn below 1e-4 radians is a full circle).
double pathlength(const mlist* n, vect3 p)
{
    if (n->interp == 1)
        return std::sqrt((n->v.x - p.x) * (n->v.x - p.x) + (n->v.y - p.y) * (n->v.y - p.y) +
                         (n->v.z - p.z) * (n->v.z - p.z));
    // Arcs ignore z and take the radius from the end point; fmod keeps the sign, so G2 is forced
    // negative and G3 positive, e.g. G3 from 0 to -pi/2 turns 3pi/2.
    double a0 = std::atan2(p.y - n->ctr.y, p.x - n->ctr.x);
    double a1 = std::atan2(n->v.y - n->ctr.y, n->v.x - n->ctr.x);
    double ang = std::fmod(a1 - a0, TWOPI);
    if (n->interp == 2 && ang > 0)
        ang -= TWOPI;
    if (n->interp == 3 && ang < 0)
        ang += TWOPI;
    if (std::fabs(ang) < 1e-4)
        ang = TWOPI;
    return std::hypot(n->v.x - n->ctr.x, n->v.y - n->ctr.y) * std::fabs(ang);
}

int category(const mlist* n, vect3 p, double f)
{
    // With the laser on: P3 is engraving (3), P4 or above is rough (2), otherwise a feed above 520
    // is fast (1), else slow (0). With it off: a move more than ten times steeper than its x-y
    // length is vertical (6), a feed above 400 is fast (5), else slow (4).
    if (n->laser)
        return n->par == 3 ? 3 : n->par >= 4 ? 2 : f > 520 ? 1 : 0;
    double dz = std::fabs(n->v.z - p.z), dxy = std::hypot(n->v.x - p.x, n->v.y - p.y);
    return dz > 10 * dxy ? 6 : f > 400 ? 5 : 4;
}

}  // namespace

mlist* Read_ncfile(FILE* f, int dbug, int gdbug)
{
    reader r;
    r.dbug = dbug;
    r.gdbug = gdbug;
    char buf[LINEMAX + 1];
    // skip_bom is called only when reading starts at the beginning of the file.
    if (std::ftell(f) == 0)
        skip_bom(f);
    while (std::fgets(buf, sizeof buf, f)) {
        r.lineno++;
        size_t n = std::strlen(buf);
        // Strips the line end and any other trailing bytes below 32.
        while (n > 0 && static_cast<unsigned char>(buf[n - 1]) < 32)
            buf[--n] = '\0';
        if (gdbug > 1)
            std::printf(">>%s\n", buf);
        readline(r, buf);
    }
    return r.head;
}

double find_times(mlist* head)
{
    // Acon and ComTime are left as they are; only the totals of the last estimate are cleared.
    for (int j = 0; j < 9; j++) {
        Timing.tx[j] = Timing.dx[j] = 0;
        Timing.sx[j] = 0;
    }
    Timing.seg = 0;
    int nofeed = 0;
    vect3 p = {ML_UNSET, ML_UNSET, ML_UNSET};
    for (const mlist* n = head; n; n = n->next) {
        if (n->interp == -2) {
            // Seconds to minutes; pauses go into category 7 but never into the total.
            Timing.tx[7] += n->v.x / 60;
            Timing.sx[7]++;
            continue;
        }
        if (n->interp < 0)
            continue;
        // The first located node sets the start point untimed; a node with any unset coordinate
        // also moves the start without being timed.
        if (unset(p) || unset(n->v)) {
            p = n->v;
            continue;
        }
        if (n->interp < 1 || n->interp > 3)
            continue;
        double d = pathlength(n, p);
        // A move before any feed word has no defined time: counted apart.
        if (n->feed <= 0) {
            nofeed++;
            p = n->v;
            continue;
        }
        // Exact-stop mode stops at both ends; otherwise only the stops next to laser switches
        // count.
        int na = n->xac ? 2 : n->begl + n->endl;
        double t = movetime(d, n->feed, na);
        int j = category(n, p, n->feed);
        Timing.tx[j] += t;
        Timing.dx[j] += d;
        Timing.sx[j]++;
        Timing.tx[8] += t;
        Timing.dx[8] += d;
        Timing.sx[8]++;
        Timing.seg++;
        p = n->v;
    }
    if (nofeed > 0)
        std::printf(" ** %d moves without a feed rate were not timed.\n", nofeed);
    return Timing.tx[8];
}

mlist* freeml(mlist* node)
{
    if (!node)
        return nullptr;
    mlist* next = node->next;
    mlist* prev = node->last;
    if (prev)
        prev->next = next;
    if (next)
        next->last = prev;
    std::free(node->com);
    std::free(node);
    // Returning next first lets the loop in fill_cuttime free the list from its head to its end.
    return next ? next : prev;
}

void fill_cuttime(FILE* f)
{
    // The file has just been written, so it is read again from the start; ComTime is reset so only
    // a comment found in this reading counts.
    std::rewind(f);
    Timing.ComTime = -1;
    mlist* head = Read_ncfile(f, -1, -1);
    double t = find_times(head);
    while (head)
        head = freeml(head);
    if (Timing.ComTime >= 0) {
        // Within a minute of the contents nothing is appended; otherwise both times are printed
        // and a new comment follows the old one.
        if (std::fabs(Timing.ComTime - t) <= 1)
            return;
        std::printf("  Time from .nc file comment  is %.2f minutes.\n", Timing.ComTime);
        std::printf("  Time from .nc file contents is %.2f minutes.\n", t);
    }
    // The seek is also required before a stream that was being read is written.
    std::fseek(f, 0, SEEK_END);
    // Written in hours, which notes() converts back to minutes when the file is read again.
    std::fprintf(f, "( %s %.2f hours. )\r\n", TIMELABEL, t / 60);
    std::printf("  %s %.3f minutes ( %.2f hours) for %d segments.\n", TIMELABEL, t, t / 60,
                Timing.seg);
}
