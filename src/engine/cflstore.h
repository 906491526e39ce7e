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
    // A record's word: the partner's number, a dropped mark and the type.
    static constexpr unsigned NUM_SHIFT = 4;
    static constexpr uint32_t DROPPED = 8, TYPE = 7;
    struct chunk;

    std::vector<char*> blocks;
    uint32_t top = 0;  // the next free chunk; 0 before the first block
    std::unordered_map<const objq*, uint32_t> unplaced;  // partners without objval

    chunk* at(uint32_t k) const;
    cfl* rec(uint32_t place) const;
    static chunk* chunk_of(const cfl* c);
    static uint32_t index(const chunk* k);
    uint32_t next_chunk(uint32_t k) const;
    size_t filled(uint32_t k) const;
    uint32_t room(uint32_t qn);
    void grow();
    cfl* put(uint32_t place, uint32_t qn, uint32_t partner, int type, uint32_t mate);
    void let_go(uint32_t owner, bool lone, bool counted);
    static bool single(uint32_t owner, uint32_t partner, int type);
};

// The program's conflict records; reset_conflicts (conflict.h) clears it.
extern cfl_store cfstore;
