#include "core/getdata.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/strutil.h"

namespace {

// Characters of a line, its newline included; the buffer's last nine bytes stay zero.
const int PIECE = 759;

// The line being handed to the callback; empty outside get_data.
srcpos reading;
int refused_lines = 0;  // too long, in the file being read or read last

struct commentsets {
    const char* delim;
    const char* anycom;
    const char* dxcom;
    const char* xdcom;
    const char* dxdcom;
};

// Ends buf at the first position from `from` on where hit(i) holds.
template <typename Hit>
void cutfirst(char* buf, size_t from, Hit hit)
{
    size_t n = strlen(buf);
    for (size_t i = from; i < n; ++i)
        if (hit(i)) {
            buf[i] = '\0';
            return;
        }
}

// Cuts a raw piece at its first comment and trims the delimiters at both ends;
// returns the text that remains (possibly empty), inside buf.
char* uncomment(char* buf, const commentsets& s)
{
    auto in = [&](size_t i, const char* set) { return inset(buf[i], set); };
    auto delim = [&](size_t i) { return in(i, s.delim); };
    cutfirst(buf, 0, [&](size_t i) { return in(i, s.anycom); });
    cutfirst(buf, 1, [&](size_t i) { return in(i, s.dxcom) && delim(i - 1); });
    cutfirst(buf, 0, [&](size_t i) { return in(i, s.xdcom) && delim(i + 1); });
    cutfirst(buf, 1, [&](size_t i) { return in(i, s.dxdcom) && delim(i - 1) && delim(i + 1); });
    size_t n = strlen(buf);
    while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || delim(n - 1))) --n;
    buf[n] = '\0';
    char* text = buf;
    while (inset(*text, s.delim)) ++text;
    return text;
}

// Whether the character c just read from f ends its line: LF, or a CR that no LF
// follows (a CR LF ends at its LF), as the other readers of the suite end lines.
bool line_end(FILE* f, int c)
{
    if (c != '\r') return c == '\n';
    const int next = getc(f);
    if (next != EOF) ungetc(next, f);
    return next != '\n';
}

// One line of f into buf: its first PIECE characters (NULs included), with the
// line end when it fits, then a NUL. Returns how many characters were stored (the
// length up to a NUL, as the text is used), -1 at the end of the file; *longer
// tells that the line went on beyond them, and its rest has been read past.
int readline(FILE* f, char* buf, bool* longer)
{
    int n = 0, c = EOF;
    bool ended = false;
    *longer = false;
    while (!ended && n < PIECE && (c = getc(f)) != EOF) {
        buf[n++] = static_cast<char>(c);
        ended = line_end(f, c);
    }
    buf[n] = '\0';
    if (n == 0) return -1;
    if (!ended && n == PIECE && (c = getc(f)) != EOF && !line_end(f, c)) {
        *longer = true;
        while ((c = getc(f)) != EOF && !line_end(f, c)) {}
    }
    return static_cast<int>(strlen(buf));
}

}  // namespace

const srcpos& get_data_at()
{
    return reading;
}

int get_data_refused()
{
    return refused_lines;
}

void* get_data(const char* filespec, dataline_fn userprog, const char* delim,
               const char* leadcom, const char* anycom, const char* dxcom,
               const char* xdcom, const char* dxdcom)
{
    FILE* f = iopen(filespec, "r");
    if (!f) return nullptr;
    skip_bom(f);
    const commentsets sets{delim, anycom, dxcom, xdcom, dxdcom};
    char buf[PIECE + 9] = {};
    void* accum = nullptr;
    int maxtext = 0, maxraw = 0;
    reading = {filespec, 0};
    refused_lines = 0;
    bool longer;
    for (int raw; (raw = readline(f, buf, &longer)) >= 0;) {
        ++reading.line;
        if (raw > maxraw) maxraw = raw;
        if (longer && inset(buf[0], leadcom)) continue;  // a comment: nothing is lost
        if (longer) {
            ++refused_lines;
            report_at(stderr, " ** ", reading, "longer than " + std::to_string(PIECE) +
                                                   " characters; line ignored");
            continue;
        }
        if (buf[0] == '\0' || inset(buf[0], leadcom)) continue;
        char* text = uncomment(buf, sets);
        int len = static_cast<int>(strlen(text));
        if (len > 0) {
            if (len > maxtext) maxtext = len;
            accum = userprog(text, accum);
        }
    }
    iclose(f);
    reading = {};
    snprintf(buf, sizeof buf, "MAX_BUFFER %d %d", maxtext, maxraw);
    accum = userprog(buf, accum);
    return userprog(nullptr, accum);
}
