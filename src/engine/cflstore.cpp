// The conflict store: blocks of 2 MiB, aligned to their size and backed by huge
// pages where the system allows, cut into 128-byte chunks. A chunk holds the
// number of its object, the chunk before it in that object's chain, and thirty
// records; the first chunk of a block holds the block's number, so any record
// finds its chunk from its address alone.
#include "engine/cflstore.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

cfl_store cfstore;

cfl* cfl::fwd()
{
    return cfstore.below(this);
}

objq* cfl::obj() const
{
    return cfstore.object(this);
}

objq* cfl::other() const
{
    return cfstore.partner(this);
}

int cfl::type() const
{
    return cfl_store::kind(this);
}

cfl_store::~cfl_store()
{
    clear();
}

void cfl_store::clear()
{
    for (char* b : blocks) munmap(b, BLOCK_BYTES);
    blocks.clear();
    forget();
}

void cfl_store::forget()
{
    top = blocks.empty() ? 0 : 1;
    objects.assign(1, {nullptr, nullptr, 0, 0, 0, 0, 0, false});
    unplaced.clear();
    live = 0;
}

// A number for q, which has none in this store yet.
uint32_t cfl_store::name(objq* q)
{
    if (!q->val) {
        auto i = unplaced.find(q);
        if (i != unplaced.end()) return i->second;
    }
    if (objects.size() > (uint32_t(~0) >> NUM_SHIFT)) throw std::bad_alloc();
    objects.push_back({q, q->val, 0, 0, 0, 0, 0, false});
    const uint32_t n = static_cast<uint32_t>(objects.size() - 1);
    if (q->val)
        q->val->cfnum = n;
    else
        unplaced.emplace(q, n);
    return n;
}

// A block of its own size and alignment; throws std::bad_alloc when none is had.
char* cfl_store::map_block()
{
    const size_t len = 2 * BLOCK_BYTES;
    void* m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    char* p = static_cast<char*>(m);
    char* a = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + BLOCK_BYTES - 1) &
                                      ~uintptr_t(BLOCK_BYTES - 1));
    if (a > p) munmap(p, a - p);
    if (p + len > a + BLOCK_BYTES) munmap(a + BLOCK_BYTES, p + len - (a + BLOCK_BYTES));
    madvise(a, BLOCK_BYTES, MADV_HUGEPAGE);  // fewer page faults; fine to be refused
    return a;
}

void cfl_store::grow()
{
    if (blocks.size() >= MAX_BLOCKS) throw std::bad_alloc();
    blocks.reserve(blocks.size() + 1);
    char* b = map_block();
    *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(blocks.size());
    blocks.push_back(b);
}

// A new newest chunk for object qn's chain.
void cfl_store::begin_chunk(uint32_t qn)
{
    if (top == 0 || (top & CHUNK_MASK) == 0) {
        const size_t b = top >> CHUNKS_BITS;
        if (b == blocks.size()) grow();
        top = static_cast<uint32_t>(b << CHUNKS_BITS | 1);
    }
    const uint32_t k = top++;
    chunk* ch = at(k);
    ch->prev = objects[qn].head;
    ch->owner = qn;
    objects[qn].head = k;
    objects[qn].fill = 0;
}

uint32_t cfl_store::index(const chunk* k)
{
    const uintptr_t a = reinterpret_cast<uintptr_t>(k);
    const uintptr_t base = a & ~uintptr_t(BLOCK_BYTES - 1);
    const uint32_t block = *reinterpret_cast<const uint32_t*>(base);
    return block << CHUNKS_BITS | static_cast<uint32_t>((a - base) >> CHUNK_BITS);
}

// The chunk after k in the store, past the block numbers; the first after the last.
uint32_t cfl_store::next_chunk(uint32_t k) const
{
    ++k;
    if ((k & CHUNK_MASK) == 0) ++k;
    return k < top ? k : 1;
}

// Records in chunk k: all but in its object's newest chunk.
size_t cfl_store::filled(uint32_t k) const
{
    const entry& e = objects[at(k)->owner];
    return e.head == k ? e.fill : PER_CHUNK;
}

// The records that count as dropped because qn was swept are marked so, one by
// one, so that records entered from now on may name qn again. They are the mirrors
// of qn's records of that sweep, in the chains of its partners of then.
void cfl_store::unsweep(uint32_t qn)
{
    std::vector<uint32_t> partners;
    for (uint32_t k = objects[qn].head; k; k = at(k)->prev) {
        const chunk* ch = at(k);
        for (size_t s = 0; s < filled(k); ++s)
            if (!(ch->rec[s].word & LONE)) partners.push_back(ch->rec[s].word >> NUM_SHIFT);
    }
    std::sort(partners.begin(), partners.end());
    partners.erase(std::unique(partners.begin(), partners.end()), partners.end());
    for (uint32_t p : partners) {
        if (p == qn) continue;
        for (uint32_t k = objects[p].head; k; k = at(k)->prev) {
            chunk* ch = at(k);
            for (size_t s = 0; s < filled(k); ++s) {
                uint32_t& w = ch->rec[s].word;
                if (!(w & (LONE | DROPPED)) && w >> NUM_SHIFT == qn) w |= DROPPED;
            }
        }
    }
    objects[qn].swept = false;
}

// A mirror has c's type: the first of the partner's records entered with a mirror
// that names c's object with that type.
cfl* cfl_store::mirror(const cfl* c) const
{
    if (!mirrored(c)) return nullptr;
    const uint32_t w = chunk_of(c)->owner << NUM_SHIFT | kind(c);
    const entry& p = objects[c->word >> NUM_SHIFT];
    for (cfl* x = p.v ? p.v->cfq : nullptr; x; x = below(x))
        if (x != c && x->word == w) return x;
    return nullptr;
}

// A record whose mirror goes alone has no mirror from then on: it stays held.
void cfl_store::drop(cfl* c, bool counted, bool alone)
{
    const uint32_t owner = chunk_of(c)->owner;
    entry& e = objects[owner];
    let_go(owner, single(owner, c->word), counted);
    c->word |= DROPPED;
    if (alone)
        if (cfl* m = mirror(c)) {
            m->word |= LONE;
            entry& pe = objects[c->word >> NUM_SHIFT];
            if (pe.v->cfq == m) pe.first = m->word;
        }
    if (e.v->cfq == c) lead(e, below(c));
}

void cfl_store::sweep(uint32_t qn)
{
    objects[qn].swept = true;
}

void cfl_store::empty(uint32_t qn)
{
    lead(objects[qn], nullptr);
}

cfl* cfl_store::newer(const cfl* c) const
{
    cfl* last = nullptr;
    const objq* o = object(c);
    for (cfl* x = o && o->val ? o->val->cfq : nullptr; x && x != c; x = below(x)) last = x;
    return last;
}

cfl* cfl_store::after(const cfl* c) const
{
    uint32_t k = index(chunk_of(c));
    size_t s = static_cast<size_t>(c - chunk_of(c)->rec) + 1;
    for (;; k = next_chunk(k), s = 0) {
        chunk* ch = at(k);
        for (const size_t n = filled(k); s < n; ++s) {
            cfl* r = &ch->rec[s];
            if (r == c) return nullptr;
            if (held(r)) return r;
        }
    }
}

objq* cfl_store::object(const cfl* c) const
{
    return objects[chunk_of(c)->owner].q;
}
