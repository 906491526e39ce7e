// The store that holds every conflict record of the program, for the conflict
// module alone. A dense field holds millions of pairs, so a record takes 8 bytes
// and each object's chain lives in 64-byte chunks of its own, newest last: a walk
// reads whole cache lines, and entering a pair writes only the newest chunks of
// two chains. Whether a record is still held is one bit in a map by pair and side,
// so dropping a conflict touches neither its mirror nor its neighbours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/obs.h"

struct cfl_store {
    // An object that records name, with its derived values: its chain's newest
    // chunk and how full it is, the pair and side of the record heading the chain
    // (NONE), the records of its chain still held, and those of them no partner
    // can settle.
    struct entry {
        objq* q;
        objval* v;
        uint32_t head;
        uint32_t fill;
        uint32_t first;
        uint32_t held;
        uint32_t single;
    };
    static constexpr uint32_t NONE = ~uint32_t(0);

    static constexpr unsigned NUM_SHIFT = 3;  // a record's word: partner number, type
    static constexpr uint32_t TYPE = 7;

    std::vector<entry> objects{{nullptr, nullptr, 0, 0, NONE, 0, 0}};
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
    // Throws std::bad_alloc when no memory can be had (a record already entered
    // stays, without mirror).
    cfl* enter(uint32_t cn, uint32_t on, int type, bool mirrored);

    bool held(const cfl* c) const { return bits[c->pair >> 6] >> (c->pair & 63) & 1; }
    bool mirror_held(const cfl* c) const
    {
        const uint32_t m = c->pair ^ 1;
        return m >> 6 < bits.size() && (bits[m >> 6] >> (m & 63) & 1);
    }
    // Takes c out of its chain, lowering its object's count (ncf) when counted; the
    // chain's head moves on when c was the head. drop_mirror takes out the record
    // entered with c from the other side, and lowers its object's count.
    void drop(cfl* c, bool counted);
    void drop_mirror(cfl* c);
    // What dropping c will read, fetched ahead: its partner's entry and held bits
    // (far), or the partner's count (near, once the entry is there). Returns the
    // record below c.
    const cfl* fetch_far(const cfl* c) const;
    const cfl* fetch_near(const cfl* c) const;

    // The record below c in its chain (held or not), and the held one above it.
    cfl* older(const cfl* c) const;
    cfl* newer(const cfl* c) const;
    // The next held record after c in the order of the store, wrapping; null when c
    // is the only one.
    cfl* after(const cfl* c) const;

    objq* object(const cfl* c) const;  // the record's own object
    objq* partner(const cfl* c) const { return objects[c->word >> NUM_SHIFT].q; }
    static int kind(const cfl* c) { return c->word & TYPE; }

  private:
    struct chunk;
    std::vector<char*> blocks;
    uint32_t top = 0;              // the next free chunk; 0 before the first block
    uint32_t pairs = 0;            // pairs entered
    std::vector<uint64_t> bits;    // held, by pair and side
    std::unordered_map<const objq*, uint32_t> unplaced;  // partners without objval

    chunk* at(uint32_t k) const;
    static chunk* chunk_of(const cfl* c);
    static uint32_t index(const chunk* k);
    uint32_t next_chunk(uint32_t k) const;
    size_t filled(uint32_t k) const;
    uint32_t new_chunk();
    void grow();
    cfl* put(uint32_t qn, uint32_t partner, int type, uint32_t pair);
    void let_go(uint32_t pair_side, uint32_t owner, bool single);
    void lead(entry& e, cfl* c);
    static bool single(uint32_t owner, uint32_t partner, int type);
};

// The program's conflict records; reset_conflicts (conflict.h) clears it.
extern cfl_store cfstore;
