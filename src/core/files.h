// Opening files with a record of each descriptor's path, the file locator and the
// console prompts of the batch programs.
//
// Names, suffixes and directories given to locfile are translated through the
// environment: an entry that is the name of a set variable is replaced by its
// value. This is intended (OPTICDEF, CUTDEF, DEFAULTS name directories), but it
// also means a file named like a set variable (HOME, PATH, ...) is looked up as
// that variable's value.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "core/vqtypes.h"

// Path of the last file opened with iopen, whole however long.
extern std::string LastXopen;

// Prints prompt, reads one answer line into buf (blen bytes) and ends it at its
// first byte below 32 or above 127; the rest of a long line is discarded so it
// cannot answer the next question. End of input gives "".
void askme(char* buf, int blen, const char* prompt);
// The same with the prompt " >>message ".
void askmestr(char* buf, int blen, const char* message);
// askme reading from in (the form the tests use).
void askin(FILE* in, char* buf, int blen, const char* prompt);

// Paths of descriptors 0 to 31 (the table FNT); others are not recorded.
void initfnt();                         // "stdin", "stdout", "stderr" on first use
void setfnt(int fd, const char* file);  // records a copy; null clears
char* fnt(int fd);                      // copy of the recorded path, or null
char* fnx(int fd);                      // the system's name of fd, or null
char* fhn(FILE* f);                     // fnx of the stream, else its fnt
char* fhname(FILE* f);                  // last path component of fhn

// fopen that records the path (iopen also in LastXopen) and reports a failure on
// standard error as 'Opening "<path>": <reason>'. Only regular files are opened: a
// device, FIFO or folder is refused ("not a regular file") without waiting on it.
FILE* iopen(const char* fs, const char* tp);
FILE* xopen(const char* fs, const char* tp);
// xopen for reading that does not follow a symbolic link at the end of the path: for
// files in a folder that others may write.
FILE* xopen_nofollow(const char* fs);
// Clears the record and closes f (nothing for null); returns fclose's result.
int iclose(FILE* f);
// Reads past the UTF-8 byte-order mark (EF BB BF) that some editors and spreadsheets
// put at the start of a text file: it is no text. f stands at the start of a file it
// can seek in, and stays there when it holds no mark. True when there was one.
bool skip_bom(FILE* f);
// True when path names a file (a link followed) last modified after t, to the
// nanosecond; false when it is not newer or cannot be looked at.
bool modified_after(const char* path, const timespec& t);

// Standard output and error go nowhere while one made with on set lives: for a
// check that reads what a run reads but says no more than its own verdict.
class muted {
public:
    explicit muted(bool on);
    ~muted();
    muted(const muted&) = delete;
    muted& operator=(const muted&) = delete;

private:
    void restore();
    int out = -1, err = -1;  // the streams' own descriptors, kept to come back to
};

// A file written in place of target is never seen half-written: topen opens a new
// temporary file beside it ("w+", so it can be signed) with the mode a plain write
// would give (that of the file it replaces, else 0666 less the umask), and tclose closes it and, when keep is set and every write
// succeeded, renames it over target; otherwise the temporary file is removed and
// target is left as it was. A write that failed is reported on standard error as
// 'Writing "<target>": <reason>'. tclose returns 0 on success, -1 otherwise.
FILE* topen(const char* target, std::string& tmp);
int tclose(FILE* f, std::string& tmp, const char* target, bool keep);
// A save that keeps the file it replaces: its owner, group, mode, extended
// attributes (access control lists among them) and other names.
// kopen opens where the new text goes ("w+", so it can be signed): a temporary file
// beside target that kclose renames over it, as topen and tclose do, when target
// has no other name and the new file can be given its owner, group and extended
// attributes; else (other names, attributes it cannot be given, a folder that takes
// no new file) a file in memory that kclose writes over target where it stands,
// leaving target whole when that fails. A target that kcheck refuses is not opened. Failures are reported as 'Writing "<target>":
// <reason>'; kclose returns 0 when target holds the new text, -1 otherwise.
struct keepfile {
    std::string target;
    std::string tmp;  // the temporary file beside target; empty: written in place
};
FILE* kopen(const char* target, keepfile& k);
int kclose(FILE* f, keepfile& k, bool keep);
// Why a save cannot replace target: a folder, not a regular file, a file that
// cannot be opened for writing, a path that leads nowhere, a new file in a folder
// that takes none; "" when it can.
std::string kcheck(const char* target);
// The file a write to path replaces: path itself, or at the end of its chain of
// symbolic links the path the last one names (a link's relative name taken from
// the link's own folder), so that the write leaves the links in place. False, with
// errno set, for a chain of more than 40 links or a link that cannot be read.
bool link_target(const char* path, std::string& target);
// Removes every temporary file of topen that tclose has not settled, for a run that
// has to end in the middle of a write (out of memory): nothing half-written stays.
void tdiscard();

// Replaces *nam by the value of the environment variable it names, if set.
void evtran(char** nam);
void nevtran(namlist* n);
// Frees *a and sets it to null.
void dskill(char** a);

// First path, searching directory by directory, suffix by suffix, name by name,
// that may be accessed in mode ('r', 'w', 'e' letters; none: exists). names, sufx
// and dirs are comma lists (dirs also ':'); dirs null means VQPATH (or the current
// directory when unset), "" the current directory alone, otherwise VQPATH is
// searched after dirs. A name starting with '/' is tried unchanged first.
// Returns a new string or null.
char* locfile(const char* mode, const char* names, const char* sufx, const char* dirs);
// The file to read: the first path locfile finds readable, else the first that
// exists, so that opening it tells why it cannot be read ('Opening "<path>":
// Permission denied') instead of the file passing for missing. Null when none exists.
char* locread(const char* names, const char* sufx, const char* dirs);
// Finds a data file along the current directory, the directories of the variable
// ev, /usr/local/etc/korvath, /usr/local/etc, /usr/local/etc/brenlow, the data
// folder of the installation the program runs from (<prefix>/etc/korvath beside its
// <prefix>/bin) and VQPATH; *fspec gets the new path or null. A missing mandatory
// (mf > 0) file is reported.
void data_file(char** fspec, const char* filename, const char* ev, int mf);
// After a loader gave nothing of the data file filename: when data_file finds it and
// it can be read, it was read and refused for what its reader named, which is said
// with what that means for the run (outcome: "" or from its ':' on), and true. A
// file missing or unreadable was named by the locator or the loader: false.
bool said_refused(const char* filename, const char* ev, const char* outcome);
