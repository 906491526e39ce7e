// Arbitrary bytes as an object list. Every object read must be written as a record
// that reads back as the same object: name, type, use count, shape, flags and all
// its comments (numbers keep only the precision of the text). Everything is freed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/lists.h"
#include "engine/objlist.h"

namespace {

Obs* observation()
{
    Obs* ob = defobs(nullptr);
    ob->dlevel = 1;  // the messages of extra fields and unknown keys too
    ob->apri = 0.5;
    ob->angle = 0.3;
    return ob;
}

objq* read_text(Obs* ob, std::string& text)
{
    if (text.empty()) return nullptr;
    FILE* f = fmemopen(&text[0], text.size(), "rb");
    if (!f) abort();
    objq* ring = read_objectlist(f, ob);
    fclose(f);
    return ring;
}

std::string write_text(Obs* ob, objq* ring)
{
    char* buf = nullptr;
    size_t n = 0;
    FILE* f = open_memstream(&buf, &n);
    if (!f) abort();
    ob->ob = ring;
    write_objq(f, ob, 0);
    ob->ob = nullptr;
    fclose(f);
    std::string s(buf, n);
    free(buf);
    return s;
}

bool same_text(const char* a, const char* b)
{
    return (!a && !b) || (a && b && strcmp(a, b) == 0);
}

bool same_comments(namlist* a, namlist* b)
{
    namlist *p = a, *q = b;
    if (!a || !b) return a == b;
    do {
        if (!same_text(p->name, q->name)) return false;
        p = p->next;
        q = q->next;
    } while (p != a && q != b);
    return p == a && q == b;
}

bool same(const objq* a, const objq* b)
{
    return same_text(a->dat.name, b->dat.name) && a->type == b->type && a->use == b->use &&
           a->islit.shape == b->islit.shape && a->flag == b->flag &&
           same_text(a->dat.comment, b->dat.comment) &&
           same_comments(a->dat.precom, b->dat.precom) &&
           same_comments(a->dat.postcom, b->dat.postcom);
}

}  // namespace

// The reader reports on both standard streams; libFuzzer keeps its own output and
// the sanitizer reports when told to close them for the target.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static std::vector<char*> args(*argv, *argv + *argc);
    static char quiet[] = "-close_fd_mask=3";
    args.push_back(quiet);
    args.push_back(nullptr);
    *argc = static_cast<int>(args.size()) - 1;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Obs* ob = observation();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    objq* first = read_text(ob, bytes);
    std::string text = write_text(ob, first);
    objq* second = read_text(ob, text);
    std::vector<objq*> a = members(first), b = members(second);
    if (a.size() != b.size()) abort();
    for (size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) abort();
    kill_objq(first);
    kill_objq(second);
    return 0;
}
