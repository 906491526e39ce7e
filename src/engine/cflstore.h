// The store that holds every conflict record of the program, for the conflict
// module alone. A dense field holds millions of pairs, so a record takes 8 bytes
// and each object's chain lives in 128-byte chunks of its own, newest last: a walk
// reads whole cache lines, and entering a pair writes only the newest chunks of
// two chains. A record knows the place of its mirror, so a conflict is dropped
// without a walk of the partner's chain; a deactivation does not even read the
// mirrors: a record whose mirror's object was swept counts as dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "engine/obs.h"

// Bytes of a cache line, the unit memory is fetched ahead in.
constexpr size_t CACHE_LINE = 64;

struct cfl_store {
    // An object that records name, with its derived values: its chain's newest
    // chunk and how full it is, the records of its chain still held, those of them
    // no partner can settle, and the place before which its records were all taken
    // at once (their mirrors are taken with them, unread).
    struct entry {
        objq* q;
        objval* v;
        uint32_t head;
        uint32_t fill;
        uint32_t held;
        uint32_t single;
        uint32_t swept;
    };

    std::vector<entry> objects{{nullptr, nullptr, 0, 0, 0, 0, 0}};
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

    // A new pair of records: one for object cn naming object on and, when mirrored,
    // one for on naming cn; the first record. The objects are placed (objval).
    // Throws std::bad_alloc when no memory can be had, before anything is entered.
    cfl* enter(uint32_t cn, uint32_t on, int type, bool mirrored);

    // A record is held until it is marked dropped, or its mirror's object swept.
    bool held(const cfl* c) const
    {
        return !(c->word & DROPPED) && !(c->mate && c->mate < objects[c->word >> NUM_SHIFT].swept);
    }
    // The record entered with the held record c from the other side; a record
    // with a mirror is held as long as the mirror (a mirror dropped alone is
    // forgotten by its partner).
    cfl* mirror(const cfl* c) const { return c->mate ? rec(c->mate) : nullptr; }
    // Takes c out of its chain, lowering its object's count (ncf) when counted; the
    // chain's head moves on when c was the head. drop_mirror takes out c's mirror
    // m and lowers its object's count.
    void drop(cfl* c, bool counted);
    void drop_mirror(cfl* c, cfl* m);

    // Taking every record of object qn at once: take(c) drops c from the chain,
    // counted, the head left as it is; take_mirror(c) counts c's mirror out of its
    // chain without reading it and gives the mirror's object when its count is
    // down to nothing (else null); sweep(qn) ends it, after which the chain is
    // empty and every mirror of its records dropped.
    void take(cfl* c);
    objq* take_mirror(const cfl* c);
    void sweep(uint32_t qn);
    // The mirror of c was taken in a sweep that has not ended (reads it).
    bool mirror_taken(const cfl* c) const;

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
    // A record's word: the partner's number, a dropped mark and the type.
    static constexpr unsigned NUM_SHIFT = 4;
    static constexpr uint32_t DROPPED = 8, TYPE = 7;
    // Blocks of 2 MiB hold 128-byte chunks; a place is a chunk's number and a slot.
    static constexpr unsigned BLOCK_BITS = 21;
    static constexpr size_t BLOCK_BYTES = size_t(1) << BLOCK_BITS;
    static constexpr unsigned CHUNK_BITS = 7;
    static constexpr unsigned CHUNKS_BITS = BLOCK_BITS - CHUNK_BITS;  // chunks per block
    static constexpr uint32_t CHUNK_MASK = (uint32_t(1) << CHUNKS_BITS) - 1;
    static constexpr unsigned SLOT_BITS = 4;
    static constexpr size_t MAX_BLOCKS = size_t(1) << (32 - SLOT_BITS - CHUNKS_BITS);
    static constexpr size_t PER_CHUNK = 15;

    struct chunk {
        uint32_t prev;   // the chunk before it in its chain, 0 none
        uint32_t owner;  // the number of its object
        cfl rec[PER_CHUNK];
    };

    std::vector<char*> blocks;
    uint32_t top = 0;  // the next free chunk; 0 before the first block
    std::unordered_map<const objq*, uint32_t> unplaced;  // partners without objval

    chunk* at(uint32_t k) const;
    cfl* rec(uint32_t place) const;
    static chunk* chunk_of(const cfl* c);
    static uint32_t index(const chunk* k);
    static char* map_block();
    uint32_t next_chunk(uint32_t k) const;
    size_t filled(uint32_t k) const;
    uint32_t name(objq* q);
    uint32_t room(uint32_t qn);
    void begin_chunk(uint32_t qn);
    void grow();
    cfl* put(uint32_t place, uint32_t qn, uint32_t partner, int type, uint32_t mate);
    void let_go(uint32_t owner, bool lone, bool counted);
    static bool single(uint32_t owner, uint32_t partner, int type);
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
    static_assert(sizeof(cfl) == 8 && sizeof(chunk) == size_t(1) << CHUNK_BITS,
                  "a chunk is two cache lines of fifteen records");
    return reinterpret_cast<chunk*>(blocks[k >> CHUNKS_BITS] + (size_t(k & CHUNK_MASK) << CHUNK_BITS));
}

inline cfl* cfl_store::rec(uint32_t place) const
{
    return &at(place >> SLOT_BITS)->rec[place & ((1u << SLOT_BITS) - 1)];
}

inline cfl_store::chunk* cfl_store::chunk_of(const cfl* c)
{
    return reinterpret_cast<chunk*>(reinterpret_cast<uintptr_t>(c) &
                                    ~((uintptr_t(1) << CHUNK_BITS) - 1));
}

// The place of the next record of object qn's chain, a new chunk begun when its
// newest is full.
inline uint32_t cfl_store::room(uint32_t qn)
{
    if (!objects[qn].head || objects[qn].fill == PER_CHUNK) begin_chunk(qn);
    return objects[qn].head << SLOT_BITS | objects[qn].fill;
}

inline bool cfl_store::single(uint32_t owner, uint32_t partner, int type)
{
    return type == 1 || type == 5 || partner == 0 || partner == owner;
}

inline cfl* cfl_store::put(uint32_t place, uint32_t qn, uint32_t partner, int type, uint32_t mate)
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
inline cfl* cfl_store::enter(uint32_t cn, uint32_t on, int type, bool mirrored)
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
    c->word |= DROPPED;
    let_go(owner, single(owner, c->word >> NUM_SHIFT, kind(c)), true);
}

// The mirror is read only when it heads its chain or lies in c's own.
inline objq* cfl_store::take_mirror(const cfl* c)
{
    const uint32_t owner = c->word >> NUM_SHIFT, partner = chunk_of(c)->owner;
    entry& e = objects[owner];
    cfl* m = rec(c->mate);
    if (owner == partner) m->word |= DROPPED;
    let_go(owner, single(owner, partner, kind(c)), true);
    if (e.v->cfq == m) e.v->cfq = below(m);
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
