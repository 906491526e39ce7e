#include "core/files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/lists.h"
#include "core/strutil.h"
#include "core/tokens.h"

std::string LastXopen;

namespace {

const int NFNT = 32;
char* FNT[NFNT];

// Free delimiters of locfile's lists: white space and the bytes of a UTF-8
// no-break space.
const char LOCFREE[] = " \f\n\r\t\v\xA0\xC2";

char* heapcopy(const char* s)
{
    return s ? kstrndup(s, strlen(s)) : nullptr;
}

}  // namespace

muted::muted(bool on)
{
    if (!on) return;
    fflush(stdout);
    fflush(stderr);
    const int nul = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (nul < 0) return;
    out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    err = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    const bool hushed = out >= 0 && err >= 0 && dup2(nul, STDOUT_FILENO) >= 0 && dup2(nul, STDERR_FILENO) >= 0;
    close(nul);
    if (!hushed) restore();
}

muted::~muted()
{
    restore();
}

void muted::restore()
{
    if (out < 0 && err < 0) return;
    fflush(stdout);
    fflush(stderr);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        close(out);
    }
    if (err >= 0) {
        dup2(err, STDERR_FILENO);
        close(err);
    }
    out = err = -1;
}

void askin(FILE* in, char* buf, int blen, const char* prompt)
{
    printf("%s", prompt ? prompt : "");
    fflush(stdout);
    if (!buf || blen < 1) return;
    buf[0] = '\0';
    if (!fgets(buf, blen, in)) {
        buf[0] = '\0';
    } else if (!strchr(buf, '\n')) {
        int c;
        while ((c = fgetc(in)) != EOF && c != '\n') {}
    }
    for (char* c = buf; *c; ++c) {
        unsigned char u = static_cast<unsigned char>(*c);
        if (u < 32 || u > 127) *c = '\0';
    }
}

void askme(char* buf, int blen, const char* prompt)
{
    askin(stdin, buf, blen, prompt);
}

void askmestr(char* buf, int blen, const char* message)
{
    std::string prompt = std::string(" >>") + (message ? message : "") + " ";
    askme(buf, blen, prompt.c_str());
}

void initfnt()
{
    if (FNT[0] || FNT[1] || FNT[2]) return;
    FNT[0] = heapcopy("stdin");
    FNT[1] = heapcopy("stdout");
    FNT[2] = heapcopy("stderr");
}

void setfnt(int fd, const char* file)
{
    initfnt();
    if (fd < 0 || fd >= NFNT) return;
    free(FNT[fd]);
    FNT[fd] = heapcopy(file);
}

char* fnt(int fd)
{
    initfnt();
    return (fd >= 0 && fd < NFNT) ? heapcopy(FNT[fd]) : nullptr;
}

namespace {

// The target of /proc/self/fd/<fd>, whole however long (a cut path would name the
// wrong file); null when it cannot be read.
char* linked(int fd)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    std::vector<char> target(256);
    for (;;) {
        ssize_t n = readlink(link, target.data(), target.size());
        if (n <= 0) return nullptr;
        if (static_cast<size_t>(n) < target.size())
            return kstrndup(target.data(), static_cast<size_t>(n));
        target.resize(target.size() * 2);
    }
}

}  // namespace

char* fnx(int fd)
{
    static const char* const std3[] = {"stdin", "stdout", "stderr"};
    if (fd >= 0 && fd < 3) return heapcopy(std3[fd]);
    return linked(fd);
}

char* fhn(FILE* f)
{
    if (!f) return nullptr;
    int fd = fileno(f);
    // A file opened while a standard stream was closed takes that stream's
    // descriptor; it goes by its own name, not "stdin".
    const bool standard = f == stdin || f == stdout || f == stderr;
    char* name = standard || fd > 2 ? fnx(fd) : linked(fd);
    return name ? name : fnt(fd);
}

char* fhname(FILE* f)
{
    char* path = fhn(f);
    if (!path) return nullptr;
    const char* base = path;
    for (const char* c = path; *c; ++c)
        if (*c == '/' && c[1]) base = c + 1;
    char* name = heapcopy(base);
    free(path);
    return name;
}

namespace {

// open(2) flags of an fopen mode: "r", "w" or "a", each with an optional '+'.
int openflags(const char* tp)
{
    const bool both = strchr(tp, '+') != nullptr;
    switch (tp[0]) {
    case 'r': return both ? O_RDWR : O_RDONLY;
    case 'w': return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a': return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default: return -1;
    }
}

// A descriptor of fs opened for tp, or -1 with the reason in why. The open does
// not wait (a FIFO without writer would hold the program for ever), and devices,
// FIFOs and folders are refused: no reader could trust to come to their end.
int openregular(const char* fs, const char* tp, std::string& why, int extra)
{
    const int flags = openflags(tp);
    const int fd = flags < 0 ? (errno = EINVAL, -1) : open(fs, flags | extra | O_NONBLOCK, 0666);
    if (fd < 0) {
        why = strerror(errno);
        return -1;
    }
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && fcntl(fd, F_SETFL, flags & O_APPEND) == 0)
        return fd;
    why = "not a regular file";
    close(fd);
    return -1;
}

}  // namespace

// fopen of a regular file (with the open flags extra) that records the path of the
// descriptor, or reports the failure as 'Opening "<path>": <reason>'.
static FILE* openrec(const char* fs, const char* tp, int extra = 0)
{
    std::string why = strerror(EINVAL);
    const int fd = fs && tp ? openregular(fs, tp, why, extra) : -1;
    FILE* f = fd >= 0 ? fdopen(fd, tp) : nullptr;
    if (fd >= 0 && !f) {
        why = strerror(errno);
        close(fd);
    }
    if (!f) {
        fprintf(stderr, "Opening \"%s\": %s\n", fs ? fs : "", why.c_str());
        return nullptr;
    }
    setfnt(fileno(f), fs);
    return f;
}

FILE* iopen(const char* fs, const char* tp)
{
    FILE* f = openrec(fs, tp);
    if (f) LastXopen = fs;
    return f;
}

FILE* xopen(const char* fs, const char* tp)
{
    return openrec(fs, tp);
}

FILE* xopen_nofollow(const char* fs)
{
    return openrec(fs, "r", O_NOFOLLOW | O_CLOEXEC);
}

bool skip_bom(FILE* f)
{
    unsigned char lead[3];
    if (f && fread(lead, 1, 3, f) == 3 && memcmp(lead, BOM, 3) == 0) return true;
    if (f) fseek(f, 0, SEEK_SET);
    return false;
}

bool modified_after(const char* path, const timespec& t)
{
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    const timespec& m = st.st_mtim;
    return m.tv_sec > t.tv_sec || (m.tv_sec == t.tv_sec && m.tv_nsec > t.tv_nsec);
}

int iclose(FILE* f)
{
    if (!f) return 0;
    setfnt(fileno(f), nullptr);
    return fclose(f);
}

namespace {

// Temporary files that topen made and tclose has not settled yet.
std::vector<std::string> unsettled;

void write_failed(const std::string& target, const std::string& why)
{
    fprintf(stderr, "Writing \"%s\": %s\n", target.c_str(), why.c_str());
}

void settle(const std::string& tmp)
{
    auto at = std::find(unsettled.begin(), unsettled.end(), tmp);
    if (at != unsettled.end()) unsettled.erase(at);
}

}  // namespace

void tdiscard()
{
    for (const std::string& t : unsettled) unlink(t.c_str());
    unsettled.clear();
}

namespace {

// A new file beside target ("w+") with the mode a plain write would give it, held
// in the unsettled list; null with errno set, and *made false when not even the
// file could be made.
FILE* beside(const char* target, std::string& tmp, bool* made)
{
    tmp = std::string(target ? target : "") + ".XXXXXX";
    int fd = mkstemp(&tmp[0]);
    *made = fd >= 0;
    if (fd < 0) {
        tmp.clear();
        return nullptr;
    }
    // mkstemp makes the file for its owner alone; the file it becomes gets the mode a
    // plain write would give it: that of the file it replaces, else what the umask
    // gives a newly created file.
    struct stat st;
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = stat(target, &st) == 0 ? st.st_mode & 07777 : 0666 & ~mask;
    FILE* f = fchmod(fd, mode) == 0 ? fdopen(fd, "w+") : nullptr;
    if (!f) {
        const int err = errno;
        close(fd);
        unlink(tmp.c_str());
        tmp.clear();
        errno = err;
        return nullptr;
    }
    setfnt(fd, target);
    unsettled.push_back(tmp);
    return f;
}

}  // namespace

FILE* topen(const char* target, std::string& tmp)
{
    bool made;
    FILE* f = beside(target, tmp, &made);
    if (!f && !made) {
        std::string what = std::string("Opening \"") + (target ? target : "") + "\"";
        perror(what.c_str());
    }
    return f;
}

int tclose(FILE* f, std::string& tmp, const char* target, bool keep)
{
    if (!f) return -1;
    // A write that failed before left its reason in errno; a later flush that fails
    // gives a fresh one.
    int err = ferror(f) ? (errno ? errno : EIO) : 0;
    if (fflush(f) != 0 || (keep && !err && fsync(fileno(f)) != 0)) err = errno;
    if (iclose(f) != 0 && !err) err = errno;
    settle(tmp);
    if (keep && !err) {
        if (rename(tmp.c_str(), target) == 0) {
            tmp.clear();
            return 0;
        }
        err = errno;
    }
    if (err) write_failed(target ? target : "", strerror(err));
    unlink(tmp.c_str());
    tmp.clear();
    return -1;
}

std::string kcheck(const char* target)
{
    struct stat st;
    if (!target) return strerror(EINVAL);
    if (stat(target, &st) != 0) {
        if (errno != ENOENT) return strerror(errno);
        // A new file needs a folder that takes one, as this process is let write it.
        const std::string name(target);
        const std::string dir = name.find('/') == std::string::npos ? "." : name.substr(0, name.rfind('/') + 1);
        return faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? "" : strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) return strerror(EISDIR);
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    const int fd = open(target, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return strerror(errno);
    close(fd);
    return "";
}

namespace {

// The new file beside a target gets the target's owner and group, or it is no
// replacement that keeps them.
bool owned_as(FILE* f, const struct stat& was)
{
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return false;
    return (st.st_uid == was.st_uid && st.st_gid == was.st_gid) || fchown(fileno(f), was.st_uid, was.st_gid) == 0;
}

// The extended attributes of target (its access control lists among them) given to
// the new file beside it, or it is no replacement that keeps them.
bool attributes_as(FILE* f, const char* target)
{
    ssize_t n = listxattr(target, nullptr, 0);
    if (n <= 0) return n == 0 || errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(n));
    n = listxattr(target, names.data(), names.size());
    if (n < 0) return false;
    for (const char* a = names.data(); a < names.data() + n; a += strlen(a) + 1) {
        const ssize_t len = getxattr(target, a, nullptr, 0);
        std::vector<char> value(static_cast<size_t>(std::max<ssize_t>(len, 0)));
        if (len < 0 || getxattr(target, a, value.data(), value.size()) != len ||
            fsetxattr(fileno(f), a, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}

// n bytes at offset `at` of fd; 0 or the reason of the failure.
int put(int fd, const char* p, size_t n, off_t at)
{
    while (n > 0) {
        const ssize_t w = pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return w < 0 ? errno : EIO;
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return 0;
}

// The bytes of the file open on src written over target where it stands. The part
// beyond target's end goes first: only it needs new room, and when it finds none
// target is cut back to its old end, whole. 0 or the reason of the failure.
int overwrite(int src, const char* target)
{
    std::string text;
    char piece[4096];
    for (off_t at = 0;;) {
        const ssize_t n = pread(src, piece, sizeof piece, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        text.append(piece, static_cast<size_t>(n));
        at += n;
    }
    const int fd = open(target, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st;
    if (fd < 0) return errno;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno ? errno : EINVAL;
        close(fd);
        return err;
    }
    const size_t old = static_cast<size_t>(st.st_size), n = text.size();
    int err = n > old ? put(fd, text.data() + old, n - old, static_cast<off_t>(old)) : 0;
    if (err) {
        if (ftruncate(fd, st.st_size) != 0) err = errno;
    } else {
        err = put(fd, text.data(), std::min(n, old), 0);
        if (!err && n < old && ftruncate(fd, static_cast<off_t>(n)) != 0) err = errno;
        if (!err && fsync(fd) != 0) err = errno;
    }
    if (close(fd) != 0 && !err) err = errno;
    return err;
}

}  // namespace

FILE* kopen(const char* target, keepfile& k)
{
    k = keepfile{target ? target : "", ""};
    const std::string why = kcheck(target);
    if (!why.empty()) {
        write_failed(k.target, why);
        return nullptr;
    }
    struct stat st;
    const bool exists = stat(target, &st) == 0;
    if (!exists || st.st_nlink == 1) {
        bool made;
        FILE* f = beside(target, k.tmp, &made);
        if (f && (!exists || (owned_as(f, st) && attributes_as(f, target)))) return f;
        const int err = errno;
        if (f) tclose(f, k.tmp, target, false);
        if (!exists) {
            write_failed(k.target, strerror(err));
            return nullptr;
        }
    }
    // Written in place: the new text is kept in memory until it is whole.
    k.tmp.clear();
    const int fd = memfd_create("keepfile", MFD_CLOEXEC);
    FILE* f = fd >= 0 ? fdopen(fd, "w+") : nullptr;
    if (!f) {
        write_failed(k.target, strerror(errno));
        if (fd >= 0) close(fd);
        return nullptr;
    }
    setfnt(fd, target);
    return f;
}

int kclose(FILE* f, keepfile& k, bool keep)
{
    if (!f) return -1;
    if (!k.tmp.empty()) return tclose(f, k.tmp, k.target.c_str(), keep);
    int err = ferror(f) ? (errno ? errno : EIO) : 0;
    if (fflush(f) != 0 && !err) err = errno;
    if (keep && !err) err = overwrite(fileno(f), k.target.c_str());
    iclose(f);
    // A text that could not even be held in memory (a file-size limit) is told too.
    if (err) write_failed(k.target, strerror(err));
    return keep && !err ? 0 : -1;
}

bool link_target(const char* path, std::string& target)
{
    constexpr int LINKS_MAX = 40;  // the kernel's own limit on a path's links
    target = path ? path : "";
    for (int n = 0; n <= LINKS_MAX; ++n) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::vector<char> name(static_cast<size_t>(std::max<off_t>(st.st_size, 0)) + PATH_MAX);
        const ssize_t len = readlink(target.c_str(), name.data(), name.size());
        if (len < 0) return false;
        if (static_cast<size_t>(len) >= name.size()) {
            errno = ENAMETOOLONG;
            return false;
        }
        const std::string to(name.data(), static_cast<size_t>(len));
        const size_t slash = target.rfind('/');
        target = to[0] == '/' || slash == std::string::npos ? to : target.substr(0, slash + 1) + to;
    }
    errno = ELOOP;
    return false;
}

void evtran(char** nam)
{
    if (!nam || !*nam || !**nam) return;
    const char* value = getenv(*nam);
    if (!value) return;
    free(*nam);
    *nam = heapcopy(value);
}

void nevtran(namlist* n)
{
    if (n) evtran(&n->name);
}

void dskill(char** a)
{
    if (!a || !*a) return;
    free(*a);
    *a = nullptr;
}

namespace {

// A safety stop against variables that expand into themselves (X="X:X"): a chain
// of translations and the directory list are both capped.
const int MAXDEPTH = 16;
const size_t MAXDIRS = 256;

typedef std::vector<std::string> strlist;

// The entries of text split into fields; an empty field becomes "".
strlist splitlist(const char* text, const char* fredel, const char* specdel)
{
    strlist out;
    namlist* n = cdlparse(text, fredel, specdel);
    while (n) {
        char* s = pop_name(&n);
        out.push_back(s ? s : "");
        free(s);
    }
    return out;
}

// s itself, or the value of the environment variable it names.
bool translate(std::string& s)
{
    const char* value = s.empty() ? nullptr : getenv(s.c_str());
    if (value) s = value;
    return value != nullptr;
}

int accessmode(const char* mode)
{
    int m = 0;
    if (mode && strchr(mode, 'r')) m |= R_OK;
    if (mode && strchr(mode, 'w')) m |= W_OK;
    if (mode && strchr(mode, 'e')) m |= X_OK;
    return m ? m : F_OK;
}

struct dirslot {
    std::string text;
    int depth;        // translations that led to this text
    bool translated;  // first parts of a split are not translated again
};

// Translates each directory entry as the scan reaches it and replaces an entry
// holding ':' by its parts in place; then drops repeated texts, keeping the first.
strlist scandirs(const char* dirs)
{
    std::vector<dirslot> dl;
    for (const std::string& s : splitlist(dirs, LOCFREE, ",")) dl.push_back({s, 0, false});
    auto stop = [&dl](size_t i) {
        fprintf(stderr, "XX locfile Break: dl=\"%s\", dp=\"%s\"\n", dl[0].text.c_str(),
                dl[i].text.c_str());
        dl.resize(i);
    };
    for (size_t i = 0; i < dl.size();) {
        dirslot& e = dl[i];
        if (!e.translated) {
            e.translated = true;
            std::string was = e.text;
            if (translate(e.text) && ++e.depth > MAXDEPTH) {
                e.text = was;
                stop(i);
                break;
            }
        }
        if (e.text.find(':') == std::string::npos) {
            ++i;
            continue;
        }
        strlist parts = splitlist(e.text.c_str(), " ", ":");
        if (dl.size() - 1 + parts.size() > MAXDIRS) {
            stop(i);
            break;
        }
        int depth = e.depth;
        dl.erase(dl.begin() + static_cast<long>(i));
        for (size_t k = 0; k < parts.size(); ++k)
            dl.insert(dl.begin() + static_cast<long>(i + k), dirslot{parts[k], depth, k == 0});
    }
    strlist out;
    for (const dirslot& e : dl) {
        bool seen = false;
        for (const std::string& s : out) seen = seen || s == e.text;
        if (!seen) out.push_back(e.text);
    }
    return out;
}

const char* orNull(const std::string& s)
{
    return s.empty() ? nullptr : s.c_str();
}

// First path directory by directory, suffix by suffix, name by name that passes
// access(amode); null when none does.
char* search(const strlist& dirs, const strlist& sufx, const strlist& names, int amode)
{
    for (const std::string& d : dirs)
        for (const std::string& x : sufx)
            for (const std::string& n : names) {
                char* path = fncat(orNull(d), orNull(n));
                xcat(&path, orNull(x));
                if (path && *path && access(path, amode) == 0) return path;
                free(path);
            }
    return nullptr;
}

}  // namespace

char* locfile(const char* mode, const char* names, const char* sufx, const char* dirs)
{
    strlist nl = splitlist(names, LOCFREE, ",");
    if (nl.empty()) return nullptr;
    for (std::string& n : nl) translate(n);

    strlist sl;
    for (const std::string& s : splitlist(sufx, LOCFREE, ","))
        if (sl.empty() || !s.empty()) sl.push_back(s);
    for (std::string& s : sl) translate(s);
    if (sl.empty()) sl.push_back("");

    strlist dl = scandirs(dirs);
    const char* vq = getenv("VQPATH");
    if ((!dirs || *dirs) && vq)
        for (const std::string& s : splitlist(vq, " ", ":")) dl.push_back(s);
    if (dl.empty()) dl.push_back("");

    // A name that is already a full path is tried at its own place first.
    strlist absolute;
    for (const std::string& n : nl)
        if (n[0] == '/') absolute.push_back(n);
    char* path = search({""}, sl, absolute, accessmode(mode));
    return path ? path : search(dl, sl, nl, accessmode(mode));
}

char* locread(const char* names, const char* sufx, const char* dirs)
{
    char* path = locfile("r", names, sufx, dirs);
    return path ? path : locfile("", names, sufx, dirs);
}

namespace {

// The data folder of the installation the running program belongs to, whatever
// prefix it was installed under; "" when the program's own path is unknown.
std::string installdata()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    return (exe.parent_path() / VQ_ETC_FROM_BIN).lexically_normal().string();
}

}  // namespace

void data_file(char** fspec, const char* filename, const char* ev, int mf)
{
    std::string dirs = ",";
    if (ev) dirs += std::string(ev) + ",";
    dirs += "/usr/local/etc/korvath,/usr/local/etc,/usr/local/etc/brenlow";
    // A comma or colon in the folder's name would split it; such a folder is left out.
    std::string own = installdata();
    if (!own.empty() && own.find_first_of(",:") == std::string::npos) dirs += "," + own;
    if (dodebug >= 5) printf("LOC..Start data_file for %s.\n", filename ? filename : "");
    *fspec = locread(filename, nullptr, dirs.c_str());
    if (*fspec || mf <= 0) return;
    printf(" ** Could not find \"%s\" anywhere.\n", filename ? filename : "");
    printf("  Please define %s as the proper directory;\n", ev ? ev : "");
    printf("  Or set %s to include possible directories.\n", "VQPATH");
    fflush(stdout);
}

bool said_refused(const char* filename, const char* ev, const char* outcome)
{
    char* found = nullptr;
    data_file(&found, filename, ev, 0);
    // Only a file that could be opened was read; a folder by the name was not.
    struct stat st;
    const bool refused = found && stat(found, &st) == 0 && S_ISREG(st.st_mode) && access(found, R_OK) == 0;
    if (refused) printf(" ** \"%s\" was read, but refused for what is named above%s.\n", found, outcome);
    free(found);
    return refused;
}
