/*
 * Reads and writes version records: a date token, then "tag:v(m)" entries held in a circular ring
 * of Vers, then feature texts. getvfs splits the text into a Pvfs and putvfs writes it back in the
 * same order. vvcmp, comp_vers and findver judge an entry against the entry with the same tag in a
 * reference record. Each ring walk starts at the head and stops when next is null or returns to
 * the head. setvfsenv exports only the allow-listed NAME=value features.
 */
#include "signing/versions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lists.h"
#include "core/strutil.h"
#include "signing/settings.h"

char XVERSION[24];

namespace {

// Blanks separate the tokens of a record; the line ends of a stored list count too.
constexpr char VFS_BLANKS[] = " \t\r\n";

// fvstr's text is released with free here; a null result yields an empty string.
std::string vtext(float a)
{
    char* t = fvstr(a);
    std::string s = t ? t : "";
    std::free(t);
    return s;
}

// One entry "tag:v(m)"; an entry whose v text is shorter than 2 characters is dropped.
Vers* getentry(const std::string& tok, Vers* head)
{
    // For example, "Plenor:4.70(4.69)" has its colon at 6 and '(' at 11, so v is "4.70" and m is
    // 4.69. Without '(' the whole rest is v and m stays 0. A token without a colon is ignored.
    size_t colon = tok.find(':');
    if (colon == std::string::npos)
        return head;
    size_t open = tok.find('(', colon + 1);
    std::string v = tok.substr(colon + 1, open == std::string::npos ? std::string::npos
                                                                     : open - colon - 1);
    if (v.size() < 2)
        return head;
    float m = 0;
    if (open != std::string::npos)
        m = std::strtof(tok.substr(open + 1, tok.find(')', open) - open - 1).c_str(), nullptr);
    return addvers(tok.substr(0, colon).c_str(), std::strtof(v.c_str(), nullptr), m, head);
}

// Length of the feature that starts at p: up to its ']', or the rest of the line.
size_t featlen(const char* p)
{
    // For "[BUILD x] more" the length is 9, counting the ']'.
    const char* close = std::strchr(p, ']');
    if (close)
        return static_cast<size_t>(close - p) + 1;
    size_t n = std::strlen(p);
    while (n > 0 && std::strchr(VFS_BLANKS, p[n - 1]))
        --n;
    return n;
}

bool allowed(const std::string& name, const char* list)
{
    const char* sep = " ,\t";
    // The list is split at spaces, commas and tabs, and name must equal a whole token, not just a
    // prefix of one. An empty list allows nothing.
    for (const char* p = list; *(p += std::strspn(p, sep));) {
        size_t n = std::strcspn(p, sep);
        if (name.compare(0, std::string::npos, p, n) == 0)
            return true;
        p += n;
    }
    return false;
}

}  // namespace

Vers* kill_vers(Vers* a)
{
    // Cutting the tail's link turns the ring into a chain, so the loop ends instead of cycling.
    // This requires a to be the head, whose last is the tail.
    if (a && a->last)
        a->last->next = nullptr;
    while (a) {
        Vers* n = a->next;
        std::free(a->tag);
        std::free(a);
        a = n;
    }
    return nullptr;
}

Pvfs* clean_pvfs(Pvfs* a)
{
    if (!a)
        return nullptr;
    // The struct itself is kept, emptied, so it can be filled again.
    a->ver = kill_vers(a->ver);
    a->feat = kill_name(a->feat);
    std::free(a->date);
    std::free(a->name);
    a->date = a->name = nullptr;
    return nullptr;
}

Pvfs* kill_pvfs(Pvfs* a)
{
    clean_pvfs(a);
    std::free(a);
    return nullptr;
}

int fvcmp(float a, float b)
{
    double d = static_cast<double>(a) - b;
    // Example: 2.15 against 2.1501 differs by 1e-4 absolute and about 4.7e-5 relative, so the
    // result is 1. For a of 0, only the absolute test applies.
    if (std::fabs(d) < 5e-5 || (a != 0 && std::fabs(d / a) < 5e-6))
        return 0;
    return d > 0 ? 1 : -1;
}

int vvcmp(const Vers* a, const Vers* b)
{
    if (!a || !b)
        return -3;
    int c = fvcmp(a->v, b->v);
    if (c >= 0)
        return c;
    // With b at v 4.70 and m 4.69, an a of 4.69 gives -1 and an a of 4.68 gives -2.
    return fvcmp(a->v, b->m) < 0 ? -2 : -1;
}

Vers* findver(const char* name, Pvfs* head)
{
    if (!name || !head || !head->ver)
        return nullptr;
    Vers* e = head->ver;
    do {
        if (e->tag && std::strcmp(e->tag, name) == 0)
            return e;
        e = e->next;
    } while (e && e != head->ver);
    return nullptr;
}

int comp_vers(const Vers* v, Pvfs* p)
{
    // A tag that p lacks makes findver return null, so the result is -3.
    return v ? vvcmp(v, findver(v->tag, p)) : -3;
}

Vers* addvers(const char* tag, float v, float m, Vers* head)
{
    Vers* e = static_cast<Vers*>(std::calloc(1, sizeof(Vers)));
    if (!e)
        return head;
    // The new node is a one-element ring before it is pushed. If calloc fails, the ring is
    // returned unchanged.
    e->next = e->last = e;
    e->v = v;
    e->m = m;
    e->tag = kstrndup(tag, std::strlen(tag ? tag : ""));
    return static_cast<Vers*>(G_push_c(e, head));
}

namlist* addxfeat(const char* name, const char* v, namlist* head)
{
    if (!name || !*name)
        return head;
    std::string val = v ? v : "";
    if (val == name || val == "0")
        return head;
    std::string text = "[" + std::string(name) + (val.empty() ? "" : " " + val) + "]";
    return pushtxt(text.c_str(), head);
}

char* putvfs(const Pvfs* head)
{
    if (!head)
        return nullptr;
    std::string out = head->date ? head->date : "";
    if (Vers* e = head->ver) {
        do {
            out += " " + std::string(e->tag ? e->tag : "") + ":" + vtext(e->v) + "(" +
                   vtext(e->m) + ")";
            e = e->next;
        } while (e && e != head->ver);
    }
    if (namlist* f = head->feat) {
        do {
            if (f->name)
                out += " " + std::string(f->name);
            f = f->next;
        } while (f && f != head->feat);
    }
    return kstrndup(out.c_str(), out.size());
}

Pvfs* getvfs(const char* bufr, const char* source)
{
    if (!bufr || std::strlen(bufr) <= 19)
        return nullptr;
    // The length test above counts the BOM too.
    bufr += bom_len(bufr);
    const char* p = bufr + std::strspn(bufr, VFS_BLANKS);
    size_t n = std::strcspn(p, VFS_BLANKS);
    if (n < 16 || n > 19)
        return nullptr;
    Pvfs* r = static_cast<Pvfs*>(std::calloc(1, sizeof(Pvfs)));
    if (!r)
        return nullptr;
    r->date = kstrndup(p, n);
    r->name = kstrndup(source, source ? std::strlen(source) : 0);
    for (p += n; *(p += std::strspn(p, VFS_BLANKS)); p += n) {
        // A bracketed token runs to its ']', so it may hold blanks. Tokens with '=' are features,
        // and all others are entries.
        n = *p == '[' ? featlen(p) : std::strcspn(p, VFS_BLANKS);
        std::string tok(p, n);
        if (*p == '[' || tok.find('=') != std::string::npos)
            r->feat = pushtxt(tok.c_str(), r->feat);
        else
            r->ver = getentry(tok, r->ver);
    }
    return r;
}

void setvfsenv(const Pvfs* p)
{
    // Reading the allow-list first also fixes every setting before the list can
    // change the environment they come from.
    const char* allow = vq_setting(VQ_ALLOWLIST);
    if (!p || !p->feat)
        return;
    namlist* f = p->feat;
    do {
        // Bracketed features and an empty NAME ("=x") are skipped. A variable that is already set
        // is kept.
        const char* eq = f->name && f->name[0] != '[' ? std::strchr(f->name, '=') : nullptr;
        std::string name = eq ? std::string(f->name, static_cast<size_t>(eq - f->name)) : "";
        if (!name.empty() && allowed(name, allow) && !std::getenv(name.c_str()))
            setenv(name.c_str(), eq + 1, 0);
        f = f->next;
    } while (f && f != p->feat);
}
