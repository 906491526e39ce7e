// Instrument, mask-type, disperser, feature and camera indices, and the names they
// stand for. Stored files carry these names, so every reader classifies them here.
#pragma once

#include "optics/element.h"

enum Indx { I_voran = 0, I_telk2, I_cfg, I_telk3, I_brisa, I_other };
enum Mindx { M_voran = 0, M_telk2, M_cfg, M_telk3, M_quill, M_brisa, M_other };
enum Dindx { D_grat = 0, D_gris, D_ech, D_dirx, D_other };
enum Findx { F_normal = 0, F_direct, F_jex, F_qwlap, F_other };
enum IXndx { IX_norm = 0, IX_vrx2, IX_vrx4, IX_other };

// Name to index by the prefix rule: the first min(length of name, length of
// pattern) characters agree without regard to case; null or "" matches nothing.
// -1 when no pattern matches (MaskNamIndx: 6 for any other non-empty name).
int InstIndx(const char* name);
int MaskNamIndx(const char* name);

// Index to name; any other index gives "Unknown" ("Default" for the case names).
const char* InstName(int i);
const char* InstCase(int i);
const char* MaskName(int i);
const char* MaskCase(int i);
const char* DispName(int i);
const char* FeatName(int i);

// The classifications of an observation from its instrument, front end and
// disperser elements (any may be null).
int maskindx(const element* inst, const element* front);
int dispindx(element* disp);
int ixindx(const char* iname);
int featindx(const element* inst, const element* front, const element* disp);

// The same taken from an observation record (any record with the fields Instr_mt,
// Frontend and Disperser; the record itself belongs to the engine).
template <class Ob>
char* ObInstN(const Ob* ob)
{
    return ob && ob->Instr_mt ? ob->Instr_mt->name : nullptr;
}
template <class Ob>
char* ObFrontN(const Ob* ob)
{
    if (!ob || !ob->Instr_mt) return nullptr;
    return ob->Frontend ? ob->Frontend->name : ob->Instr_mt->name;
}
template <class Ob>
char* ObDisN(const Ob* ob)
{
    return ob && ob->Disperser ? ob->Disperser->name : nullptr;
}
template <class Ob>
int InstNdx(const Ob* ob)
{
    return InstIndx(ObInstN(ob));
}
template <class Ob>
int MaskIndx(const Ob* ob)
{
    return ob ? maskindx(ob->Instr_mt, ob->Frontend) : -1;
}
template <class Ob>
int DispIndx(const Ob* ob)
{
    return ob ? dispindx(ob->Disperser) : -1;
}
template <class Ob>
int IxIndx(const Ob* ob)
{
    return ixindx(ObInstN(ob));
}
template <class Ob>
int FeatIndx(const Ob* ob)
{
    return ob ? featindx(ob->Instr_mt, ob->Frontend, ob->Disperser) : -1;
}
