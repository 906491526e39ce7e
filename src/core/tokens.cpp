/*
 * Splits text into tokens at runs of delimiter characters. Every tokenizer here is built on two
 * scanning steps: skipover passes delimiters and tokend finds a token's end. parse copies into the
 * caller's buffer, while dparse, getok and extok return new strings the caller frees. The numeric
 * readers wrap dparse through nexttok. extok and cdlparse add special delimiters, each ending one
 * field, and share extok_at on a read-only position.
 */
#include "core/tokens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/lists.h"
#include "core/strutil.h"

// End of the token that starts at p.
static const char* tokend(const char* p, const char* delim)
{
    while (*p && !inset(*p, delim)) ++p;
    return p;
}

const char* skipover(const char* line, const char* delim)
{
    if (!line) return nullptr;
    while (inset(*line, delim)) ++line;
    return line;
}

const char* parse(const char* line, char* token, size_t cap, const char* delim)
{
    if (cap > 0) token[0] = '\0';
    const char* p = skipover(line, delim);
    if (!p || !*p) return nullptr;
    const char* q = tokend(p, delim);
    if (cap > 0) {
        size_t n = static_cast<size_t>(q - p);
        // A longer token is cut, yet q still lies past all of it. For example, cap 4 and "abcdef
        // x" store "abc" and return a pointer to "x".
        if (n > cap - 1) n = cap - 1;
        memcpy(token, p, n);
        token[n] = '\0';
    }
    return skipover(q, delim);
}

char* dparse(char* line, char** token, const char* delim)
{
    if (token) {
        free(*token);
        *token = nullptr;
    }
    if (!line) return nullptr;
    // With no delimiters the line is returned as is and *token stays null.
    if (!*line || !delim || !*delim) return line;
    char* p = skipover(line, delim);
    if (!*p) return p;
    char* q = const_cast<char*>(tokend(p, delim));
    if (token) *token = kstrndup(p, static_cast<size_t>(q - p));
    return skipover(q, delim);
}

char* getok(char** line, const char* delim)
{
    if (!line || !*line || !delim || !*delim) return nullptr;
    *line = skipover(*line, delim);
    if (!**line) return nullptr;
    const char* q = tokend(*line, delim);
    char* tok = kstrndup(*line, static_cast<size_t>(q - *line));
    *line += q - *line;
    return tok;
}

// The next token of *line by dparse, converted by conv (0 when there is none).
template <typename T, typename F>
static T nexttok(char** line, const char* delim, F conv)
{
    char* tok = nullptr;
    *line = dparse(*line, &tok, delim);
    // A missing token reads as T(0), the same as a token "0".
    T v = tok ? conv(tok) : T(0);
    free(tok);
    return v;
}

int itok(char** line, const char* delim)
{
    return nexttok<int>(line, delim, [](const char* t) { return atoi(t); });
}

double ftok(char** line, const char* delim)
{
    return nexttok<double>(line, delim, [](const char* t) { return atof(t); });
}

double postok(char** line, const char* delim)
{
    return nexttok<double>(line, delim, posvalue);
}

long ltok(char** line, const char* delim)
{
    return nexttok<long>(line, delim, [](const char* t) {
        long v;
        // A token that does not start with a number stores nothing and reads as 0.
        return sscanf(t, "%ld", &v) == 1 ? v : 0L;
    });
}

static bool hastext(const char* s)
{
    return s && *s;
}

// extok on a read-only text: p advances past what was taken.
static char* extok_at(const char*& p, const char* fredel, const char* specdel)
{
    if (!p || (!hastext(fredel) && !hastext(specdel))) return nullptr;
    if (hastext(fredel)) {
        p = skipover(p, fredel);
        if (!*p) return nullptr;
    }
    char* ends = dyncat(specdel, fredel);  // special set, then the free set sans blanks
    if (!hastext(ends)) {
        free(ends);
        return nullptr;
    }
    const char* q = tokend(p, ends);
    free(ends);
    char* field = nullptr;
    // When q equals p, a special delimiter stands at p: the field is empty and returned as null.
    if (q > p) field = kstrndup(p, static_cast<size_t>(q - p));
    p = q;
    if (hastext(fredel)) p = skipover(p, fredel);
    // Only one special delimiter is consumed per call. For example, with specdel "," the text
    // "a,,b" yields "a", then null, then "b".
    if (hastext(specdel) && inset(*p, specdel)) ++p;
    return field;
}

char* extok(char** line, const char* fredel, const char* specdel)
{
    if (!line || !*line) return nullptr;
    const char* p = *line;
    char* field = extok_at(p, fredel, specdel);
    *line += p - *line;
    return field;
}

namlist* cdlparse(const char* line, const char* fredel, const char* specdel)
{
    if (!line || (!hastext(fredel) && !hastext(specdel))) return nullptr;
    namlist* list = nullptr;
    const char* p = line;
    while (*p) {
        const char* before = p;
        char* field = extok_at(p, fredel, specdel);
        // The loop stops when a call gives no field and does not move. An empty field still moves
        // p past its delimiter, so it is kept as a null-named entry.
        if (!field && p == before) break;
        list = push_name(new_nam(field), list);
    }
    return list;
}

int kval(const char* tok, double* v)
{
    double x = 0;
    int k = 0;
    if (tok) {
        // The last '=' splits the text, so "a=b=3" returns 3 and stores 3.0. "=5" also returns 0,
        // like a token without '='.
        const char* eq = strrchr(tok, '=');
        k = eq ? static_cast<int>(eq - tok) : 0;
        x = atof(eq ? eq + 1 : tok);
    }
    if (v) *v = x;
    return k;
}
