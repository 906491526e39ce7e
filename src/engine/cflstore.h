// The store that holds every conflict record of the program, for the conflict
// module alone. A dense field holds millions of pairs, so a record takes 4 bytes
// (its partner, its type and two marks) and each object's chain lives in 128-byte
// chunks of its own, newest last: a walk reads whole cache lines, and entering a
// pair writes only the newest chunks of two chains. A deactivation reads nothing
// but its own chain: the object is marked swept, and a record entered with a
// mirror whose partner is swept counts as dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/obs.h"

// Bytes of a cache line, the unit memory is fetched ahead in.
constexpr size_t CACHE_LINE = 64;

struct cfl_store {
    // An object that records name, with its derived values: its chain's newest
    // chunk and how full it is, the word of the record heading its chain, the
    // records of its chain still held and those of them no partner can settle, and
    // whether it was swept (every mirror of its records dropped with them).
    struct entry {
        objq* q;
        objval* v;
        uint32_t head;
        uint32_t fill;
        uint32_t first;
        uint32_t held;
        uint32_t single;
        bool swept;
    };

    std::vector<entry> objects{{nullptr, nullptr, 0, 0, 0, 0, 0, false}};
    size_t live = 0;  // records held

    ~cfl_store();

    // Every record and object forgotten, the blocks kept (all records were dropped)
    // or given back (clear).
    void forget();
    void clear();

    // The number of object q (null: 0), given on first use; throws std::bad_alloc
    // when the store can name no more objects.
    uint32_t num(objq* q);
    // The entry of q when the store names it, else null.
    const entry* counted(const objq* q) const;

    // A new record for object cn naming object on and, when mirrored, its mirror
    // for on naming cn; the first record. The objects are placed (objval). Throws
    // std::bad_alloc when no memory can be had, before anything is entered.
    cfl* enter(uint32_t cn, uint32_t on, int type, bool mirrored);

    // A record is held until it is marked dropped, or, entered with a mirror, its
    // partner is swept.
    bool held(const cfl* c) const
    {
        return !(c->word & DROPPED) && ((c->word & LONE) || !objects[c->word >> NUM_SHIFT].swept);
    }
    // Whether the held record c has a mirror: one of the partner's held records of
    // c's type naming c's object that were entered with a mirror (which one is no
    // matter: they are alike); mirror finds it (a walk of that chain).
    static bool mirrored(const cfl* c) { return !(c->word & LONE); }
    cfl* mirror(const cfl* c) const;
    // Takes c out of its chain, lowering its object's count (ncf) when counted; the
    // chain's head moves on when c was the head. When alone, c's mirror stays, a
    // record without mirror from then on.
    void drop(cfl* c, bool counted, bool alone);

    // Taking every record of object qn at once: sweep(qn) begins it; take(c) drops
    // c from the chain, counted; take_mirror(c) counts c's mirror out of its chain
    // without reading it and gives the mirror's object when its count is down to
    // nothing (else null); empty(qn) ends it. During a sweep the chain is walked
    // with swept_below, which sees the records of the object itself.
    void sweep(uint32_t qn);
    void take(cfl* c);
    objq* take_mirror(const cfl* c);
    void empty(uint32_t qn);
    cfl* swept_below(const cfl* c) const;

    // What taking c will touch, fetched ahead: its partner's entry (far), or the
    // partner's count (near, once the entry is there). Returns the record below c.
    const cfl* fetch_far(const cfl* c) const;
    const cfl* fetch_near(const cfl* c) const;

    // The record below c in its chain (held or not), the held one below it (cfl's
    // fwd), and the held one above it.
    cfl* older(const cfl* c) const;
    cfl* below(const cfl* c) const;
    cfl* newer(const cfl* c) const;
    // The next held record after c in the order of the store, wrapping; null when c
    // is the only one.
    cfl* after(const cfl* c) const;

    objq* object(const cfl* c) const;  // the record's own object
    objq* partner(const cfl* c) const { return objects[c->word >> NUM_SHIFT].q; }
    static int kind(const cfl* c) { return c->word & TYPE; }

  private:
    // A record's word: the partner's number, a mark for a record without mirror,
    // a dropped mark and the type.
    static constexpr unsigned NUM_SHIFT = 5;
    static constexpr uint32_t LONE = 16, DROPPED = 8, TYPE = 7;
    // Blocks of 2 MiB hold 128-byte chunks.
    static constexpr unsigned BLOCK_BITS = 21;
    static constexpr size_t BLOCK_BYTES = size_t(1) << BLOCK_BITS;
    static constexpr unsigned CHUNK_BITS = 7;
    static constexpr unsigned CHUNKS_BITS = BLOCK_BITS - CHUNK_BITS;  // chunks per block
    static constexpr uint32_t CHUNK_MASK = (uint32_t(1) << CHUNKS_BITS) - 1;
    static constexpr size_t MAX_BLOCKS = size_t(1) << (32 - CHUNKS_BITS);
    static constexpr size_t PER_CHUNK = 30;

    struct chunk {
        uint32_t prev;   // the chunk before it in its chain, 0 none
        uint32_t owner;  // the number of its object
        cfl rec[PER_CHUNK];
    };

    std::vector<char*> blocks;
    uint32_t top = 0;  // the next free chunk; 0 before the first block
    std::unordered_map<const objq*, uint32_t> unplaced;  // partners without objval

    chunk* at(uint32_t k) const;
    static chunk* chunk_of(const cfl* c);
    static uint32_t index(const chunk* k);
    static char* map_block();
    uint32_t next_chunk(uint32_t k) const;
    size_t filled(uint32_t k) const;
    uint32_t name(objq* q);
    void room(uint32_t qn);
    void begin_chunk(uint32_t qn);
    void grow();
    void unsweep(uint32_t qn);
    cfl* put(uint32_t qn, uint32_t word);
    void lead(entry& e, cfl* c);
    void let_go(uint32_t owner, bool lone, bool counted);
    static bool single(uint32_t owner, uint32_t word);
};

// The program's conflict records; reset_conflicts (conflict.h) clears it.
extern cfl_store cfstore;

// What every record entered, taken or walked goes through, seen where it is used.

inline uint32_t cfl_store::num(objq* q)
{
    if (!q) return 0;
    return counted(q) ? q->val->cfnum : name(q);
}

// An object is named when its number leads back to it: numbers of an earlier
// observation, or of a copy of the object, lead elsewhere.
inline const cfl_store::entry* cfl_store::counted(const objq* q) const
{
    const uint32_t n = q && q->val ? q->val->cfnum : 0;
    return n && n < objects.size() && objects[n].q == q ? &objects[n] : nullptr;
}

inline cfl_store::chunk* cfl_store::at(uint32_t k) const
{
    static_assert(sizeof(cfl) == 4 && sizeof(chunk) == size_t(1) << CHUNK_BITS,
                  "a chunk is two cache lines of thirty records");
    return reinterpret_cast<chunk*>(blocks[k >> CHUNKS_BITS] + (size_t(k & CHUNK_MASK) << CHUNK_BITS));
}

inline cfl_store::chunk* cfl_store::chunk_of(const cfl* c)
{
    return reinterpret_cast<chunk*>(reinterpret_cast<uintptr_t>(c) &
                                    ~((uintptr_t(1) << CHUNK_BITS) - 1));
}

// Object qn's newest chunk has room for a record, a new one begun when it is full.
inline void cfl_store::room(uint32_t qn)
{
    if (!objects[qn].head || objects[qn].fill == PER_CHUNK) begin_chunk(qn);
}

// A record no partner can settle: none, the boundary, the object itself, or a
// duplicate.
inline bool cfl_store::single(uint32_t owner, uint32_t word)
{
    const int type = word & TYPE;
    const uint32_t partner = word >> NUM_SHIFT;
    return type == 1 || type == 5 || partner == 0 || partner == owner;
}

// The chain of e is headed by c now (null: empty).
inline void cfl_store::lead(entry& e, cfl* c)
{
    e.v->cfq = c;
    e.first = c ? c->word : 0;
}

inline cfl* cfl_store::put(uint32_t qn, uint32_t word)
{
    entry& e = objects[qn];
    cfl* c = &at(e.head)->rec[e.fill++];
    c->word = word;
    lead(e, c);
    ++e.v->ncf;
    ++e.held;
    if (single(qn, word)) ++e.single;
    ++live;
    return c;
}

// Room is had in both chains before either record is written (two places in one
// chain for a conflict of an object with itself); a new mirrored record naming a
// swept object ends that sweep's hold on it first.
inline cfl* cfl_store::enter(uint32_t cn, uint32_t on, int type, bool mirrored)
{
    room(cn);
    if (mirrored) {
        if (on != cn)
            room(on);
        else if (objects[cn].fill + 1 == PER_CHUNK)
            begin_chunk(cn);
        if (objects[on].swept) unsweep(on);
        if (objects[cn].swept) unsweep(cn);
    }
    const uint32_t t = static_cast<uint32_t>(type) | (mirrored ? 0 : LONE);
    cfl* c = put(cn, on << NUM_SHIFT | t);
    if (mirrored) put(on, cn << NUM_SHIFT | t);
    return c;
}

inline void cfl_store::let_go(uint32_t owner, bool lone, bool counted)
{
    --live;
    entry& e = objects[owner];
    --e.held;
    if (lone) --e.single;
    if (counted) --e.v->ncf;
}

inline void cfl_store::take(cfl* c)
{
    const uint32_t owner = chunk_of(c)->owner;
    let_go(owner, single(owner, c->word), true);
    c->word |= DROPPED;
}

// The mirror's own object is c's partner, its partner c's object. The partner's
// head moves on when it is one of the records the sweep drops.
inline objq* cfl_store::take_mirror(const cfl* c)
{
    const uint32_t owner = c->word >> NUM_SHIFT, partner = chunk_of(c)->owner;
    entry& e = objects[owner];
    let_go(owner, single(owner, partner << NUM_SHIFT | kind(c)), true);
    if (e.first >> NUM_SHIFT == partner && !(e.first & (LONE | DROPPED))) lead(e, below(e.v->cfq));
    return e.v->ncf <= 0 ? e.q : nullptr;
}

inline const cfl* cfl_store::fetch_far(const cfl* c) const
{
    __builtin_prefetch(&objects[c->word >> NUM_SHIFT]);
    return older(c);
}

inline const cfl* cfl_store::fetch_near(const cfl* c) const
{
    __builtin_prefetch(objects[c->word >> NUM_SHIFT].v, 1);
    return older(c);
}

// Stepping into a chunk fetches the one before it: a chain's chunks lie apart.
inline cfl* cfl_store::older(const cfl* c) const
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

inline cfl* cfl_store::below(const cfl* c) const
{
    for (c = older(c); c; c = older(c))
        if (held(c)) return const_cast<cfl*>(c);
    return nullptr;
}

// In a sweep of o the records of o naming o are held still.
inline cfl* cfl_store::swept_below(const cfl* c) const
{
    const uint32_t o = chunk_of(c)->owner;
    for (c = older(c); c; c = older(c))
        if (held(c) || (!(c->word & DROPPED) && c->word >> NUM_SHIFT == o)) return const_cast<cfl*>(c);
    return nullptr;
}
