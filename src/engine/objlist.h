// Object lists and the object files with use counts. A list holds the targets,
// alignment stars and cut-out areas of an observation, one record a line; ".obw"
// (every object with its new use count) and ".obx" (the objects on the mask) are
// lists themselves, so a later observation can read them. Slit sizes are
// arcseconds in the files and focal-plane millimetres in the objects.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/srcpos.h"
#include "engine/obs.h"

// An OBJFILE list not read: one that cannot be found or opened, or one that opens
// but gives no object (its read failed, or no record of it made one). Its name, the
// line that names it (line 0 when the names were edited since the file was read)
// and, for a list opened, what it held: "empty", "only comments", "read failed:
// <reason>" or "<n> records, none read" with the cause they share; none says it
// was read to its end and gave no object.
struct unread_list {
    std::string name;
    srcpos at;
    std::string held;
    bool none = false;
};
// Every OBJFILE list of the observation not read, each said with its line and what
// it held (the reason of a failed opening on standard error). A list is read up to
// its first object, and what its records say is not: a check says no more than its
// verdict.
std::vector<unread_list> unread_lists(Obs* ob);

// Replaces the observation's object ring by the objects of all its lists; a list
// not read is said and skipped, and listed in *unread when given.
void fill_objects(Obs* ob, std::vector<unread_list>* unread = nullptr);
// The objects of every OBJFILE list joined in order and numbered from 1 (the
// subfield areas in the slicer-aperture mode); null for a null record. Lists not
// read are skipped as fill_objects skips them.
objq* read_objectqueue(Obs* ob, std::vector<unread_list>* unread = nullptr);
// The objects of one open list in file order; null for none.
objq* read_objectlist(FILE* input, Obs* ob);
// One object from a record's text after its mark, of the given type, owning preq
// (left with the caller on null). Slit sizes stay in arcseconds: the list reader
// scales them.
objq* get_object(const char* data, int type, namlist* preq, Obs* ob);

// Writes "<fname>.obw" (fx 0) or "<fname>.obx" (fx 1) in the current directory,
// signed, replacing the old file only once the new one is complete; 0 when written,
// 1 when not wanted (the overlap feature writes none), -1 when it failed.
int write_obf(Obs* obs, int fx);
// The lines of that file before its status line.
void write_objq(FILE* f, Obs* obs, int fx);
// Takes the inactive objects out of the observation's ring; returns them as a
// ring in their order, null when there are none.
objq* inact_obj(Obs* obs);

// Each comment as "!<c><text>".
void write_comment(FILE* file, namlist* comments, char c);
// "  label=value" when val and std differ in the text form (at most 31 characters).
void fprifdif(FILE* f, const char* form, const char* label, double val, double std);
// Each entry behind the prefix p on standard error; frees the ring.
void dumq(namlist* h, const char* p);

// Guide-star text " hh:mm:ss.s +dd:mm:ss epoch", or " 0.0 0.0 0.0" for a star
// that is not set; gpout writes it to f1 and, when wl is non-zero, to f2 as well.
std::string gptext(gpos g);
void gpout(gpos g, FILE* f1, FILE* f2, int wl);
// Reads ra (hours), dec (degrees) and epoch from p; a non-zero epoch sets the
// catalogue number 3. Returns the position after what was read.
char* gpin(gpos* g, char* p);
