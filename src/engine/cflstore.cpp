// The conflict store: blocks of 2 MiB, aligned to their size and backed by huge
// pages where the system allows, cut into 128-byte chunks. A chunk holds the
// number of its object, the chunk before it in that object's chain, and fifteen
// records; the first chunk of a block holds the block's number, so any record
// finds its chunk and place from its address alone. A place is a chunk's number
// and a record's slot in it; place 0 is none.
#include "engine/cflstore.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr unsigned BLOCK_BITS = 21;
constexpr size_t BLOCK_BYTES = size_t(1) << BLOCK_BITS;
constexpr unsigned CHUNK_BITS = 7;
constexpr unsigned CHUNKS_BITS = BLOCK_BITS - CHUNK_BITS;  // chunks per block, as bits
constexpr uint32_t CHUNK_MASK = (uint32_t(1) << CHUNKS_BITS) - 1;
constexpr unsigned SLOT_BITS = 4;
constexpr size_t MAX_BLOCKS = size_t(1) << (32 - SLOT_BITS - CHUNKS_BITS);
constexpr size_t PER_CHUNK = 15;

// A block of its own size and alignment; throws std::bad_alloc when none is had.
char* map_block()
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

}  // namespace

struct cfl_store::chunk {
    uint32_t prev;   // the chunk before it in its chain, 0 none
    uint32_t owner;  // the number of its object
    cfl rec[PER_CHUNK];
};

cfl_store cfstore;

cfl* cfl::fwd()
{
    for (cfl* c = cfstore.older(this); c; c = cfstore.older(c))
        if (cfstore.held(c)) return c;
    return nullptr;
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

uint32_t cfl_store::num(objq* q)
{
    if (!q) return 0;
    if (!q->val) {
        auto i = unplaced.find(q);
        if (i != unplaced.end()) return i->second;
    } else if (counted(q)) {
        return q->val->cfnum;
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

// An object is named when its number leads back to it: numbers of an earlier
// observation, or of a copy of the object, lead elsewhere.
const cfl_store::entry* cfl_store::counted(const objq* q) const
{
    const uint32_t n = q && q->val ? q->val->cfnum : 0;
    return n && n < objects.size() && objects[n].q == q ? &objects[n] : nullptr;
}

cfl_store::chunk* cfl_store::at(uint32_t k) const
{
    static_assert(sizeof(cfl) == 8 && sizeof(chunk) == size_t(1) << CHUNK_BITS,
                  "a chunk is two cache lines of fifteen records");
    return reinterpret_cast<chunk*>(blocks[k >> CHUNKS_BITS] + (size_t(k & CHUNK_MASK) << CHUNK_BITS));
}

cfl* cfl_store::rec(uint32_t place) const
{
    return &at(place >> SLOT_BITS)->rec[place & ((1u << SLOT_BITS) - 1)];
}

cfl_store::chunk* cfl_store::chunk_of(const cfl* c)
{
    return reinterpret_cast<chunk*>(reinterpret_cast<uintptr_t>(c) &
                                    ~((uintptr_t(1) << CHUNK_BITS) - 1));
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

void cfl_store::grow()
{
    if (blocks.size() >= MAX_BLOCKS) throw std::bad_alloc();
    blocks.reserve(blocks.size() + 1);
    char* b = map_block();
    *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(blocks.size());
    blocks.push_back(b);
}

// The place of the next record of object qn's chain, a new chunk begun when its
// newest is full.
uint32_t cfl_store::room(uint32_t qn)
{
    if (!objects[qn].head || objects[qn].fill == PER_CHUNK) {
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
    return objects[qn].head << SLOT_BITS | objects[qn].fill;
}

bool cfl_store::single(uint32_t owner, uint32_t partner, int type)
{
    return type == 1 || type == 5 || partner == 0 || partner == owner;
}

cfl* cfl_store::put(uint32_t place, uint32_t qn, uint32_t partner, int type, uint32_t mate)
{
    entry& e = objects[qn];
    cfl* c = rec(place);
    c->word = partner << NUM_SHIFT | static_cast<uint32_t>(type);
    c->mate = mate;
    e.v->cfq = c;
    ++e.v->ncf;
    ++e.held;
    if (single(qn, partner, type)) ++e.single;
    ++live;
    return c;
}

// Both places are had before either record is written.
cfl* cfl_store::enter(uint32_t cn, uint32_t on, int type, bool mirrored)
{
    const uint32_t a = room(cn);
    ++objects[cn].fill;
    uint32_t b = 0;
    if (mirrored) {
        try {
            b = room(on);
        } catch (const std::bad_alloc&) {
            --objects[cn].fill;
            throw;
        }
        ++objects[on].fill;
    }
    cfl* c = put(a, cn, on, type, b);
    if (mirrored) put(b, on, cn, type, a);
    return c;
}

void cfl_store::let_go(uint32_t owner, bool lone, bool counted)
{
    --live;
    entry& e = objects[owner];
    --e.held;
    if (lone) --e.single;
    if (counted) --e.v->ncf;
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
    if (e.v->cfq == c) e.v->cfq = c->fwd();
}

// The mirror's own object is c's partner, its partner c's object.
void cfl_store::drop_mirror(cfl* c, cfl* m)
{
    const uint32_t owner = c->word >> NUM_SHIFT;
    entry& e = objects[owner];
    m->word |= DROPPED;
    let_go(owner, single(owner, chunk_of(c)->owner, kind(c)), true);
    if (e.v->cfq == m) e.v->cfq = m->fwd();
}

void cfl_store::take(cfl* c)
{
    const uint32_t owner = chunk_of(c)->owner;
    c->word |= DROPPED;
    let_go(owner, single(owner, c->word >> NUM_SHIFT, kind(c)), true);
}

// The mirror is read only when it heads its chain or lies in c's own.
objq* cfl_store::take_mirror(const cfl* c)
{
    const uint32_t owner = c->word >> NUM_SHIFT, partner = chunk_of(c)->owner;
    entry& e = objects[owner];
    cfl* m = rec(c->mate);
    if (owner == partner) m->word |= DROPPED;
    let_go(owner, single(owner, partner, kind(c)), true);
    if (e.v->cfq == m) e.v->cfq = m->fwd();
    return e.v->ncf <= 0 ? e.q : nullptr;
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

const cfl* cfl_store::fetch_far(const cfl* c) const
{
    __builtin_prefetch(&objects[c->word >> NUM_SHIFT]);
    return older(c);
}

const cfl* cfl_store::fetch_near(const cfl* c) const
{
    __builtin_prefetch(objects[c->word >> NUM_SHIFT].v, 1);
    return older(c);
}

// Stepping into a chunk fetches the one before it: a chain's chunks lie apart.
cfl* cfl_store::older(const cfl* c) const
{
    const chunk* k = chunk_of(c);
    if (c != k->rec) return const_cast<cfl*>(c - 1);
    if (!k->prev) return nullptr;
    chunk* p = at(k->prev);
    if (p->prev) {
        const char* b = reinterpret_cast<const char*>(at(p->prev));
        for (size_t i = 0; i < sizeof(chunk); i += CACHE_LINE) __builtin_prefetch(b + i);
    }
    return &p->rec[PER_CHUNK - 1];
}

cfl* cfl_store::newer(const cfl* c) const
{
    cfl* last = nullptr;
    const objq* o = object(c);
    for (cfl* x = o && o->val ? o->val->cfq : nullptr; x && x != c; x = x->fwd()) last = x;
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
