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
// line end when it fits, then a NUL. Returns how many bytes were stored, -1 at the
// end of the file; *longer tells that the line went on beyond them, and its rest
// has been read past.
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
    return n;
}

// A byte no text holds: NUL, or a control byte other than the blanks and line ends
// (tab to carriage return).
bool nonchar(unsigned char c)
{
    return c == 0x7f || (c < ' ' && (c < '\t' || c > '\r'));
}

// Why the n bytes of a line are no text; "" when they are text. The status line of
// a signed file starts with one NUL before its text, and is passed over as empty.
std::string nontext(const char* buf, int n)
{
    for (int i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(buf[i]);
        if (!nonchar(c)) continue;
        const unsigned char next = i + 1 < n ? static_cast<unsigned char>(buf[i + 1]) : 0;
        if (i == 0 && c == '\0' && next > ' ' && !nonchar(next)) continue;
        if (c == '\0') return "not text, a NUL byte at column " + std::to_string(i + 1);
        return strfmt("not text, the control byte 0x%02X at column %d", c, i + 1);
    }
    return "";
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
    for (int stored; (stored = readline(f, buf, &longer)) >= 0;) {
        ++reading.line;
        const int raw = static_cast<int>(strlen(buf));
        if (raw > maxraw) maxraw = raw;
        std::string why = nontext(buf, stored);
        if (why.empty() && longer && inset(buf[0], leadcom)) continue;  // a comment: nothing is lost
        if (why.empty() && longer) why = "longer than " + std::to_string(PIECE) + " characters";
        if (!why.empty()) {
            ++refused_lines;
            report_at(stderr, " ** ", reading, why + "; line ignored");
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
