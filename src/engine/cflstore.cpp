// The conflict store: blocks of 2 MiB, aligned to their size and backed by huge
// pages where the system allows, cut into 64-byte chunks. A chunk holds the
// number of its object, the chunk before it in that object's chain, and seven
// records; the first chunk of a block holds the block's number, so any record
// finds its chunk and place from its address alone.
#include "engine/cflstore.h"

#include <sys/mman.h>

#include <new>

namespace {

constexpr unsigned BLOCK_BITS = 21;
constexpr size_t BLOCK_BYTES = size_t(1) << BLOCK_BITS;
constexpr unsigned CHUNK_BITS = 6;
constexpr unsigned CHUNKS_BITS = BLOCK_BITS - CHUNK_BITS;  // chunks per block, as bits
constexpr uint32_t CHUNK_MASK = (uint32_t(1) << CHUNKS_BITS) - 1;
constexpr size_t MAX_BLOCKS = size_t(1) << (32 - CHUNKS_BITS);
constexpr uint32_t MAX_OBJECTS = uint32_t(1) << (32 - cfl_store::NUM_SHIFT);
constexpr uint32_t MAX_PAIRS = uint32_t(1) << 31;
constexpr size_t PER_CHUNK = 7;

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
    pairs = 0;
    bits.clear();
    objects.assign(1, {nullptr, nullptr, 0, 0, NONE, 0, 0});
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
    if (objects.size() >= MAX_OBJECTS) throw std::bad_alloc();
    objects.push_back({q, q->val, 0, 0, NONE, 0, 0});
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
                  "a chunk is one cache line of seven records");
    return reinterpret_cast<chunk*>(blocks[k >> CHUNKS_BITS] + (size_t(k & CHUNK_MASK) << CHUNK_BITS));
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

uint32_t cfl_store::new_chunk()
{
    if (top == 0 || (top & CHUNK_MASK) == 0) {
        const size_t b = top >> CHUNKS_BITS;
        if (b == blocks.size()) grow();
        top = static_cast<uint32_t>(b << CHUNKS_BITS | 1);
    }
    return top++;
}

void cfl_store::grow()
{
    if (blocks.size() >= MAX_BLOCKS) throw std::bad_alloc();
    blocks.reserve(blocks.size() + 1);
    char* b = map_block();
    *reinterpret_cast<uint32_t*>(b) = static_cast<uint32_t>(blocks.size());
    blocks.push_back(b);
}

bool cfl_store::single(uint32_t owner, uint32_t partner, int type)
{
    return type == 1 || type == 5 || partner == 0 || partner == owner;
}

cfl* cfl_store::put(uint32_t qn, uint32_t partner, int type, uint32_t pair)
{
    if (!objects[qn].head || objects[qn].fill == PER_CHUNK) {
        const uint32_t k = new_chunk();
        chunk* ch = at(k);
        ch->prev = objects[qn].head;
        ch->owner = qn;
        objects[qn].head = k;
        objects[qn].fill = 0;
    }
    entry& e = objects[qn];
    cfl* c = &at(e.head)->rec[e.fill++];
    c->word = partner << NUM_SHIFT | static_cast<uint32_t>(type);
    c->pair = pair;
    bits[pair >> 6] |= uint64_t(1) << (pair & 63);
    lead(e, c);
    ++e.v->ncf;
    ++e.held;
    if (single(qn, partner, type)) ++e.single;
    ++live;
    return c;
}

cfl* cfl_store::enter(uint32_t cn, uint32_t on, int type, bool mirrored)
{
    if (pairs >= MAX_PAIRS) throw std::bad_alloc();
    const uint32_t p = pairs << 1;
    if ((p >> 6) >= bits.size()) bits.resize((p >> 6) + 1);
    ++pairs;
    cfl* c = put(cn, on, type, p);
    if (mirrored) put(on, cn, type, p | 1);
    return c;
}

void cfl_store::let_go(uint32_t pair_side, uint32_t owner, bool lone)
{
    bits[pair_side >> 6] &= ~(uint64_t(1) << (pair_side & 63));
    --live;
    entry& e = objects[owner];
    --e.held;
    if (lone) --e.single;
}

// The chain of e is headed by c now (null: empty).
void cfl_store::lead(entry& e, cfl* c)
{
    e.v->cfq = c;
    e.first = c ? c->pair : NONE;
}

void cfl_store::drop(cfl* c, bool counted)
{
    const uint32_t owner = chunk_of(c)->owner;
    entry& e = objects[owner];
    let_go(c->pair, owner, single(owner, c->word >> NUM_SHIFT, kind(c)));
    if (counted) --e.v->ncf;
    if (e.first == c->pair) lead(e, c->fwd());
}

// The mirror's own object is c's partner, its partner c's object; the mirror itself
// is not read.
void cfl_store::drop_mirror(cfl* c)
{
    const uint32_t m = c->pair ^ 1, owner = c->word >> NUM_SHIFT, partner = chunk_of(c)->owner;
    entry& e = objects[owner];
    let_go(m, owner, single(owner, partner, kind(c)));
    --e.v->ncf;
    if (e.first == m) lead(e, e.v->cfq->fwd());
}

const cfl* cfl_store::fetch_far(const cfl* c) const
{
    __builtin_prefetch(&objects[c->word >> NUM_SHIFT]);
    __builtin_prefetch(&bits[c->pair >> 6]);
    return older(c);
}

const cfl* cfl_store::fetch_near(const cfl* c) const
{
    __builtin_prefetch(objects[c->word >> NUM_SHIFT].v);
    return older(c);
}

cfl* cfl_store::older(const cfl* c) const
{
    const chunk* k = chunk_of(c);
    if (c != k->rec) return const_cast<cfl*>(c - 1);
    return k->prev ? &at(k->prev)->rec[PER_CHUNK - 1] : nullptr;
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
