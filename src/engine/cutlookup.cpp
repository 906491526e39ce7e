// Lookups in the cutting configuration: a key is taken from its case, else along
// the case's chain of "Reference" cases, else from "Default".
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/cutcfg.h"

namespace {

const char REFKEY[] = "Reference";

keyval* caseof(BNODE** tree, const char* cas)
{
    keyval* c = static_cast<keyval*>(btree_find(tree, const_cast<char*>(cas), keycomp));
    if (!c && dodebug > 2)
        std::fprintf(stderr, " *-* Can't find \"%s\" in B-tree slookup.\n", cas);
    return c;
}

// The value held by the case itself; a null value counts as missing.
void* own(const keyval* c, const char* key)
{
    BNODE* keys = static_cast<BNODE*>(c->val);
    return pval(static_cast<keyval*>(btree_find(&keys, const_cast<char*>(key), keycomp)));
}

void trace(const char* cas, const char* key, const std::string& what)
{
    if (dodebug <= 1)
        return;
    std::fprintf(stderr, "  *-* For Case \"%s\" and key \"%s\":\n", cas, key);
    std::fprintf(stderr, "%s", what.c_str());
    std::fprintf(stderr, "    sub-root pointer is %04lx.\n", 0UL);
}

// The value of key for case cas, of whatever kind the entry holds. The Reference
// chain ends at a case already visited, so that a loop falls back to "Default".
void* inherit(BNODE** tree, const char* cas, const char* key)
{
    const char* name = cas ? cas : CD_DEFCASE;
    keyval* c = caseof(tree, name);
    if (!c && !(c = caseof(tree, CD_DEFCASE)))
        return nullptr;
    if (void* v = own(c, key))
        return v;
    std::vector<const keyval*> seen{c};
    for (const keyval* r = c; const char* ref = static_cast<const char*>(own(r, REFKEY));) {
        keyval* next = caseof(tree, ref);
        if (!next) {
            trace(name, key, "   Doing a slookup on " + std::string(ref) + " subtree,\n");
            break;
        }
        if (std::find(seen.begin(), seen.end(), next) != seen.end())
            break;
        if (void* v = own(next, key))
            return v;
        seen.push_back(next);
        r = next;
    }
    if (strcasecmp(c->key, CD_DEFCASE) == 0)
        return nullptr;
    keyval* d = static_cast<keyval*>(btree_find(tree, const_cast<char*>(CD_DEFCASE), keycomp));
    if (!d) {
        trace(name, key, "   Doing a lookup on Default sub-tree,\n");
        return nullptr;
    }
    return own(d, key);
}

}  // namespace

BNODE* slookup(BNODE** tree, const char* cas)
{
    keyval* c = caseof(tree, cas ? cas : CD_DEFCASE);
    return c ? static_cast<BNODE*>(c->val) : nullptr;
}

const char* kvfind(BNODE** keys, const char* key)
{
    if (!key || islistkey(key))
        return nullptr;
    return static_cast<const char*>(pval(static_cast<keyval*>(btree_find(keys, const_cast<char*>(key), keycomp))));
}

const char* getval(BNODE** tree, const char* cas, const char* key)
{
    if (!key || islistkey(key))
        return nullptr;
    return static_cast<const char*>(inherit(tree, cas, key));
}

listval* getlist(BNODE** tree, const char* cas, const char* key)
{
    const char* v = getval(tree, cas, key);
    if (!v || strcasecmp(v, "List") != 0)
        return nullptr;
    return static_cast<listval*>(inherit(tree, cas, ("List " + std::string(key)).c_str()));
}

avoids* getlsq(BNODE** tree, const char* cas, const char* key)
{
    listval* l = getlist(tree, cas, key);
    return l ? l->queue : nullptr;
}
