// The action button: the observation saved when changed and the mask generator run
// on the saved file and waited for; in the image test mode, the line of the
// observation appended to the observing catalogue instead.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/constants.h"
#include "core/files.h"
#include "core/spawn.h"
#include "core/strutil.h"
#include "core/textform.h"
#include "designer.h"
#include "engine/objlist.h"
#include "engine/obstext.h"
#include "engine/textline.h"
#include "optics/classify.h"
#include "rotator.h"

namespace {

constexpr char GENERATOR[] = "korvath";
constexpr char GENERATOR_TEST[] = "tkorvath";
constexpr char HERE_PREFIX[] = "gplenor";  // a designer whose generator is ./korvath

// The file the generator reads: the one saved, by its full path, so that neither
// the current folder nor VQPATH can put another in its place.
std::string absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/') return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) return path;
    return std::string(cwd) + "/" + path;
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

constexpr char QUESTION[] = "[no|yes] ?";  // the end of the generator's questions

// The text of an error line from its "** " on without the stars that frame it; ""
// for a line of the frame itself, a row of stars (a word may be set in it).
std::string unframed(const std::string& s)
{
    const size_t b = s.find_first_not_of("* "), e = s.find_last_not_of("* ");
    if (b == std::string::npos || s.find_first_not_of(' ', 2) < b) return "";
    return s.substr(b, e + 1 - b);
}

// What the generator said, line by line as it comes: its last error line
// (" ** ..."), and when it ended on a question, the error lines that led to it.
struct generator_said {
    std::string last;                  // the last error line, without its stars
    std::vector<std::string> run;      // the error lines since the last other line
    std::vector<std::string> refusal;  // those before the question
    std::string question;              // the question, while no error line came after it
    bool unanswered = false;           // its line ends there: the generator read end of input

    void line(const std::string& s)
    {
        const size_t b = s.find_first_not_of(' ');
        if (b == std::string::npos) return;
        if (s.compare(b, 3, "** ") != 0) {
            run.clear();
            return;
        }
        const size_t q = s.find(QUESTION, b);
        if (q == std::string::npos) {
            last = trimmed(s.substr(b + 3));
            question.clear();
            const std::string text = unframed(s.substr(b));
            if (!text.empty()) run.push_back(text);
            return;
        }
        // An answer read is not echoed: what the generator says next follows on the
        // same line. It ends the line itself only when no answer came.
        const size_t end = q + strlen(QUESTION);
        last = question = trimmed(s.substr(b + 3, end - b - 3));
        refusal.swap(run);
        run.clear();
        const std::string rest = s.substr(end);
        unanswered = trimmed(rest).empty();
        line(rest);
    }

    // What the alert says of it; "" when it said no error line.
    std::string told() const
    {
        if (question.empty()) return last;
        std::string t;
        for (const std::string& r : refusal) t += r + "  ";
        return t + (unanswered ? strfmt("Its question \"%s\" was answered no for want of input.", question.c_str())
                               : strfmt("It asked \"%s\".", question.c_str()));
    }
};

// Passes the generator's output on to standard output as it comes, and gives what
// the alert tells of it ("" for no error line).
std::string relayed(int fd)
{
    generator_said said;
    std::string line;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        fwrite(buf, 1, static_cast<size_t>(n), stdout);
        fflush(stdout);
        for (ssize_t i = 0; i < n; ++i)
            if (buf[i] != '\n') {
                line += buf[i];
            } else {
                said.line(line);
                line.clear();
            }
    }
    said.line(line);
    return said.told();
}

void launch(Obf* f)
{
    const Obs* a = f->obs;
    if (const refusal* r = launch_refusal(a)) {
        GWX_MessageBox(r->title, r->text);
        return;
    }
    // An unchanged observation is run from its file, unless it has none yet.
    if (f->changed || access(f->filename, R_OK) != 0) {
        if (save_to(f, target(f)) != SAVED) return;
    }
    run_generator(generator_program(run.myname), f->filename);
}

}  // namespace

const refusal* launch_refusal(const Obs* a)
{
    static const refusal table[] = {
        {"No file name found.", "Please enter a file name."},
        {"No instrument found.", "Please enter an instrument."},
        {"No disperser found.", "Please enter a disperser."},
        {"No object files found.", "Please enter an object file."},
        {"Invalid position found.", "Please enter a valid position."},
    };
    // The observation's own instrument and disperser: some (BRISA, TELK-2) have no
    // row in the menus, which then show none. The slicer's aperture mode has no
    // disperser row at all, whatever the observation still carries.
    const bool nodisperser = !a->Disperser || FeatIndx(a) == F_qwlap;
    const bool applies[] = {unnamed(a), !a->Instr_mt, nodisperser, a->objfiles == nullptr, !reachable(a)};
    for (size_t i = 0; i < sizeof table / sizeof table[0]; ++i)
        if (applies[i]) return &table[i];
    return nullptr;
}

std::string generator_program(const char* myname)
{
    if (strncmp(myname, TESTNAME, strlen(TESTNAME)) == 0) return GENERATOR_TEST;
    if (strncmp(myname, HERE_PREFIX, strlen(HERE_PREFIX)) == 0) return std::string("./") + GENERATOR;
    return GENERATOR;
}

std::vector<std::string> generator_argv(const std::string& prog, const std::string& path)
{
    return {prog, "-q", "-c", "--", absolute(path)};
}

int run_generator(const std::string& prog, const std::string& path)
{
    const std::vector<std::string> argv = generator_argv(prog, path);
    printf("-Executing: \"%s\" \n", joined(argv).c_str());
    std::string why;
    int out;
    // A question read from a terminal by a program outside its foreground stops that
    // program, and the designer waiting on it, for good: there the generator reads end
    // of input, which answers no. Input that is no terminal is handed on, answers and all.
    const bool background = isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) != getpgrp();
    const pid_t pid = spawn_program(argv, &why, &out, background);
    if (pid < 0) {
        fprintf(stderr, " ** The generator \"%s\" could not be started: %s\n", prog.c_str(), why.c_str());
        if (dw.mwin.disp)
            GWX_MessageBox("Generator Alert",
                           strfmt("\"%s\" could not be started: %s", prog.c_str(), why.c_str()).c_str());
        return -1;
    }
    const std::string reason = relayed(out);
    close(out);
    const int st = wait_program(pid);
    if (st == 0) return st;
    fprintf(stderr, " ** The generator \"%s\" ended with %s.\n", prog.c_str(), wait_text(st).c_str());
    // The refusal is told where the astronomer looks, not only on the console.
    std::string told = strfmt("\"%s\" ended with %s: %s", prog.c_str(), wait_text(st).c_str(),
                              reason.empty() ? "its output is on the console." : reason.c_str());
    if (background)
        told += "  No question of it could be answered: the designer runs in the background of its terminal.";
    printf("Generator Alert: %s\n", told.c_str());
    fflush(stdout);
    if (dw.mwin.disp) GWX_MessageBox("Generator Alert", told.c_str());
    return st;
}

void handle_active(void* button)
{
    Obf* f = dw.Gob;
    // A number typed that its field refuses stops the run, the text left typed.
    const taken t = f && f->obs ? take_texts() : TAKE_REFUSED;
    if (t != TAKE_REFUSED) {
        if (t == TAKE_EDITED) f->changed = 1;
        if (run.IMAGUI) handle_obscat(f->obs);
        else launch(f);
    }
    GWX_ReleaseButton(static_cast<Button*>(button));
}

// ---- The observing catalogue

int hsn(const char* filename)
{
    // No catalogue yet is the usual start; a device or folder is refused by the
    // opener, never read without end.
    struct stat st;
    if (!filename || stat(filename, &st) != 0) return 0;
    FILE* in = iopen(filename, "r");
    if (!in) return 0;
    skip_bom(in);
    int high = 0;
    char* line = nullptr;
    size_t cap = 0;
    while (getline(&line, &cap, in) >= 0) {
        // A number too large for the next one to follow it is not a sequence number.
        char* end;
        errno = 0;
        const long n = strtol(line, &end, 10);
        if (end != line && errno == 0 && n > high && n < INT_MAX) high = static_cast<int>(n);
    }
    free(line);
    iclose(in);
    return high;
}

std::string obscat_line(const Obs* a, int n)
{
    char ra[32], dec[32];
    sexigw(ra, a->ra * R2H, 3, 3);
    sexigw(dec, a->dec * R2D, -3, 2);
    std::string line = strfmt("%03d %.8s %s %s %6.1f 0.0 0.0 %7.2f OFF ", n, a->fname, ra, dec, a->equinox,
                              rotator_angle(a->angle * R2D, rs.RotOff));
    line += gptext(a->gp1) + gptext(a->gp2);
    return line + " \n";
}

void handle_obscat(Obs* a)
{
    const char* file = a->title ? a->title : "";
    const std::string line = obscat_line(a, hsn(file) + 1);
    FILE* f = iopen(file, "a");
    if (!f) return;
    fputs(line.c_str(), f);
    fputs(line.c_str(), stderr);
    iclose(f);
}
