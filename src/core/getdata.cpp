#include "core/getdata.h"

#include <cstdio>
#include <cstring>

#include "core/files.h"
#include "core/strutil.h"

namespace {

srcpos readat;  // position of the text being handed over

const int PIECE = 759;  // characters per read; the buffer's last nine bytes stay zero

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

}  // namespace

void* get_data(const char* filespec, dataline_fn userprog, const char* delim,
               const char* leadcom, const char* anycom, const char* dxcom,
               const char* xdcom, const char* dxdcom)
{
    FILE* f = iopen(filespec, "r");
    if (!f) return nullptr;
    const commentsets sets{delim, anycom, dxcom, xdcom, dxdcom};
    readat = srcpos{filespec, 0};
    char buf[PIECE + 9] = {};
    void* accum = nullptr;
    int maxtext = 0, maxraw = 0, lineno = 1;
    bool midline = false;  // the last piece did not end its line
    while (fgets(buf, PIECE + 1, f)) {
        int raw = static_cast<int>(strlen(buf));
        if (raw > maxraw) maxraw = raw;
        bool whole = raw > 0 && buf[raw - 1] == '\n';
        if (!whole && raw == PIECE && !midline && dodebug >= 1)
            fprintf(stderr, " ** %s line %d: longer than %d characters, read in pieces.\n",
                    filespec, lineno, PIECE);
        if (buf[0] != '\0' && !inset(buf[0], leadcom)) {
            char* text = uncomment(buf, sets);
            int len = static_cast<int>(strlen(text));
            if (len > 0) {
                if (len > maxtext) maxtext = len;
                readat.line = lineno;
                accum = userprog(text, accum);
            }
        }
        if (whole) ++lineno;
        midline = !whole;
    }
    iclose(f);
    snprintf(buf, sizeof buf, "MAX_BUFFER %d %d", maxtext, maxraw);
    accum = userprog(buf, accum);
    return userprog(nullptr, accum);
}

const srcpos& get_data_at() { return readat; }
