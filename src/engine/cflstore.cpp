// The conflict store: blocks of 2 MiB, aligned to their size and backed by huge
// pages where the system allows, cut into 128-byte chunks. A chunk holds the
// number of its object, the chunk before it in that object's chain, and fifteen
// records; the first chunk of a block holds the block's number, so any record
// finds its chunk and place from its address alone. A place is a chunk's number
// and a record's slot in it; place 0 is none.
#include "engine/cflstore.h"

#include <sys/mman.h>

#include <new>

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
    objects.assign(1, {nullptr, nullptr, 0, 0, 0, 0, 0});
    unplaced.clear();
    live = 0;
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

// Records in chunk k: all seven but in its object's newest chunk.
size_t cfl_store::filled(uint32_t k) const
{
    const entry& e = objects[at(k)->owner];
    return e.head == k ? e.fill : PER_CHUNK;
}

// A number for q, which has none in this store yet.
uint32_t cfl_store::name(objq* q)
{
    if (!q->val) {
        auto i = unplaced.find(q);
        if (i != unplaced.end()) return i->second;
    }
    if (objects.size() > (uint32_t(~0) >> NUM_SHIFT)) throw std::bad_alloc();
    objects.push_back({q, q->val, 0, 0, 0, 0, 0});
    const uint32_t n = static_cast<uint32_t>(objects.size() - 1);
    if (q->val)
        q->val->cfnum = n;
    else
        unplaced.emplace(q, n);
    return n;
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

void cfl_store::grow()
{
    if (blocks.size() >= MAX_BLOCKS) throw std::bad_alloc();
    blocks.reserve(blocks.size() + 1);
    char* b = map_block();
    *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(blocks.size());
    blocks.push_back(b);
}






// A record whose mirror goes alone keeps no mirror: it stays held.
void cfl_store::drop(cfl* c, bool counted)
{
    const uint32_t owner = chunk_of(c)->owner;
    entry& e = objects[owner];
    c->word |= DROPPED;
    let_go(owner, single(owner, c->word >> NUM_SHIFT, kind(c)), counted);
    if (cfl* m = mirror(c))
        if (held(m)) m->mate = 0;
    if (e.v->cfq == c) e.v->cfq = below(c);
}

// The mirror's own object is c's partner, its partner c's object.
void cfl_store::drop_mirror(cfl* c, cfl* m)
{
    const uint32_t owner = c->word >> NUM_SHIFT;
    entry& e = objects[owner];
    m->word |= DROPPED;
    let_go(owner, single(owner, chunk_of(c)->owner, kind(c)), true);
    if (e.v->cfq == m) e.v->cfq = below(m);
}



bool cfl_store::mirror_taken(const cfl* c) const
{
    return c->mate && (rec(c->mate)->word & DROPPED);
}

void cfl_store::sweep(uint32_t qn)
{
    entry& e = objects[qn];
    e.swept = e.head << SLOT_BITS | e.fill;
    e.v->cfq = nullptr;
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
