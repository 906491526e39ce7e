// The two-level key/value store of the cutting configuration: a tree of cases, each
// holding a tree of keys, all compared without regard to case.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/lists.h"
#include "core/strutil.h"
#include "engine/cutcfg.h"

namespace {

// For a plain key K, its list entry is stored under "List " followed by K; any key starting with
// these five characters, in any case, is a list key whose value is a listval.
const char LISTPFX[] = "List ";
// A plain key whose value is this word (in any case) sends each later value to its list entry
// instead of replacing the word.
const char LISTVAL[] = "List";

// A null name compares as the empty string, so both comparators accept entries without a key.
int nocase(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : ""); }

keyval* entry(BNODE* keys, const char* key)
{
    // btree_find gets the address of the local copy of the root, so a lookup leaves the caller's
    // root as it was. keycomp takes the key first and the entry second.
    return static_cast<keyval*>(btree_find(&keys, const_cast<char*>(key), keycomp));
}

// Stores e in the tree, or frees it when the tree already holds its key.
keyval* insert(BNODE** tree, keyval* e)
{
    if (!e)
        return nullptr;
    void* held = btree_add(tree, e, kvcomp);
    // When the tree returns another entry than e, e is freed, so callers must use the result and
    // never e.
    if (held != e)
        kill_kv(e);
    return static_cast<keyval*>(held);
}

}  // namespace

bool islistkey(const char* key) { return key && strncasecmp(key, LISTPFX, sizeof LISTPFX - 1) == 0; }

int kvcomp(void* a, void* b) { return nocase(static_cast<keyval*>(a)->key, static_cast<keyval*>(b)->key); }

int keycomp(void* key, void* e) { return nocase(static_cast<const char*>(key), static_cast<keyval*>(e)->key); }

keyval* newkv(const char* key, const char* value)
{
    keyval* e = static_cast<keyval*>(std::calloc(1, sizeof(keyval)));
    if (!e)
        return nullptr;
    // A null key is stored as an empty string.
    e->key = strdup(key ? key : "");
    e->val = dynamstr(value);
    return e;
}

void* pval(const keyval* e) { return e ? e->val : nullptr; }

avoids* newavoid(double x, double y, double r)
{
    avoids* a = static_cast<avoids*>(std::calloc(1, sizeof(avoids)));
    if (a) {
        a->x = x;
        a->y = y;
        a->r = r;
    }
    return a;
}

avoids* kill_avoids(avoids* chain)
{
    while (chain) {
        avoids* n = chain->next;
        std::free(chain);
        chain = n;
    }
    return nullptr;
}

void kill_kv(void* p)
{
    keyval* e = static_cast<keyval*>(p);
    if (!e)
        return;
    // The value's type follows the key: a list key owns a listval with its text list and its
    // avoids chain, and any other key owns one block.
    if (islistkey(e->key)) {
        if (listval* l = static_cast<listval*>(e->val)) {
            kill_name(l->text);
            kill_avoids(l->queue);
            std::free(l);
        }
    } else {
        std::free(e->val);
    }
    std::free(e->key);
    std::free(e);
}

void kill_kvm(void* p)
{
    keyval* e = static_cast<keyval*>(p);
    if (!e)
        return;
    // A case entry's value is the root of its key tree, and each entry in that tree is freed by
    // kill_kv.
    btree_kill(static_cast<BNODE*>(e->val), kill_kv);
    std::free(e->key);
    std::free(e);
}

listval* kvlist(BNODE** keys, const char* key)
{
    if (!keys || !key)
        return nullptr;
    // For key "slits" this finds "List slits"; when it is missing, it is made with a zeroed
    // listval as its value.
    std::string name = std::string(LISTPFX) + key;
    keyval* e = entry(*keys, name.c_str());
    if (!e) {
        e = newkv(name.c_str(), nullptr);
        if (!e)
            return nullptr;
        e->val = std::calloc(1, sizeof(listval));
        e = insert(keys, e);
    }
    return e ? static_cast<listval*>(e->val) : nullptr;
}

// Names of list entries are made here alone, so that their values are always lists.
void kvpush(BNODE** keys, const char* key, const char* value)
{
    // Keys with the list prefix are refused, so list entries come only from kvlist.
    if (!keys || !key || islistkey(key))
        return;
    keyval* e = entry(*keys, key);
    if (!e) {
        insert(keys, newkv(key, value));
        return;
    }
    const char* old = static_cast<const char*>(e->val);
    // A null or empty value, or one equal to the stored value in any case, leaves the entry
    // unchanged.
    if (!value || !*value || (old && strcasecmp(old, value) == 0))
        return;
    // Once a key holds "List", the values "a" then "b" go onto the list of "List key", and "List"
    // stays under the key itself.
    if (old && strcasecmp(old, LISTVAL) == 0) {
        if (listval* l = kvlist(keys, key))
            l->text = pushtxt(value, l->text);
        return;
    }
    std::free(e->val);
    e->val = strdup(value);
}

keyval* kvcase(BNODE** tree, const char* cas)
{
    if (!tree)
        return nullptr;
    // A null case name stands for CD_DEFCASE.
    const char* name = cas ? cas : CD_DEFCASE;
    keyval* c = entry(*tree, name);
    return c ? c : insert(tree, newkv(name, nullptr));
}

void kventer(BNODE** tree, const char* cas, const char* key, const char* value)
{
    if (!key)
        return;
    keyval* c = kvcase(tree, cas);
    if (!c)
        return;
    // The root is copied and written back because adding a key may change it.
    BNODE* keys = static_cast<BNODE*>(c->val);
    kvpush(&keys, key, value);
    c->val = keys;
}
