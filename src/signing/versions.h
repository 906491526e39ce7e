// Version records: the program's own table of component versions, the release list
// the maker publishes in the same text form, and their comparison.
#pragma once

#include "core/vqtypes.h"

// One entry of a ring: version v of component tag, m the oldest still accepted.
struct Vers {
    Vers* next;
    Vers* last;
    float v;
    float m;
    char* tag;  // owned
};

// A version record: its entries, its feature texts, the date of the record
// ("yyyy-mm-dd,hh:mm") and where it came from ("Current program", "Local File", "FTP").
struct Pvfs {
    Vers* ver;
    namlist* feat;
    char* date;
    char* name;
};

// The running program's version text ("2.28.93", "3.37.16"), made at its start.
extern char XVERSION[24];

// The key release written into status lines and the oldest one still accepted.
constexpr float KEYREL = 2.15f;
constexpr float MINREL = 2.14f;

// The entry that carries the check value (v) and its scheme selector (m).
inline constexpr char VQUNIT[] = "VQunit";

Vers* kill_vers(Vers* a);
Pvfs* clean_pvfs(Pvfs* a);
Pvfs* kill_pvfs(Pvfs* a);

// 0 when a and b agree to 5e-5 absolute or 5e-6 relative, else 1 (a newer) or -1.
int fvcmp(float a, float b);
// Version a judged against reference b: 1 newer, 0 equal, -1 older but accepted,
// -2 older than b's minimum, -3 either missing.
int vvcmp(const Vers* a, const Vers* b);
Vers* findver(const char* name, Pvfs* head);
int comp_vers(const Vers* v, Pvfs* p);

// Appends a copy of tag with v and m at the end of the ring; returns the ring.
Vers* addvers(const char* tag, float v, float m, Vers* head);
// Appends "[name value]", or "[name]" for an empty value; nothing for an empty name,
// a value equal to the name (an option left unset) or "0".
namlist* addxfeat(const char* name, const char* v, namlist* head);

// The text form: "date tag:v(m) ... feature ...", one line without a newline.
char* putvfs(const Pvfs* head);
// Reads the text form; null for a text of 19 characters or less or a first token
// that is not 16 to 19 characters. NAME=value entries are only recorded here.
Pvfs* getvfs(const char* bufr, const char* source);
// Puts the NAME=value entries whose NAME is on the allow-list and not yet set into
// the environment. Called only for records that have been accepted.
void setvfsenv(const Pvfs* p);

// Check value of the entries other than VQunit, by the scheme that the m of the
// ring's VQunit entry selects; two decimals.
float vschecks(const Vers* q);
// Whether the record's VQunit value matches the check value of its entries.
bool vsaccept(const Pvfs* p);
// A new copy of the program's own record.
Pvfs* makevfs();
