#include "signing/datacheck.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/getdata.h"
#include "core/tokens.h"
#include "signing/release.h"
#include "signing/settings.h"
#include "signing/status.h"
#include "signing/versions.h"

namespace {

constexpr int DV_LINE = 318;  // longest line piece read

// The version of a line "! ( Version <number> )", or false.
bool versionline(const char* line, float* v)
{
    static const char* const lead[] = {"!", "(", "Version"};
    char tok[DV_LINE + 2];
    const char* p = line;
    for (const char* want : lead) {
        p = parse(p, tok, GD_DELIM);
        if (!p || std::strcmp(tok, want) != 0)
            return false;
    }
    p = parse(p, tok, GD_DELIM);
    if (!p || std::sscanf(tok, "%f", v) != 1)
        return false;
    parse(p, tok, GD_DELIM);
    return std::strcmp(tok, ")") == 0;
}

// The verdict of version v against the entry e, with its message.
int judge(float v, const Vers* e, const char* fspec, const char* name)
{
    const char* page = vq_setting(VQ_DOWNLOADPAGE);
    int c = fvcmp(v, e->v);
    if (c > 0) {
        std::fprintf(stderr, " *WARNING: File %s is Beta version.\n", fspec);
        return 1;
    }
    if (c == 0)
        return 0;
    if (fvcmp(v, e->m) >= 0) {
        std::fprintf(stderr, " **A newer version of %s is available, see\n", name);
        std::fprintf(stderr, "  %s\n  to download the current version.\n", page);
        return -1;
    }
    std::fprintf(stderr, " ** ERROR: File %s is out of date. **\n", fspec);
    std::fprintf(stderr, "  See: %s\n  to download a current version.\n", page);
    return -2;
}

// The verdict from the release list's entry for tag, else the program's own.
int judgeversion(float v, const char* fspec, const char* name, const char* tag, int dlvl)
{
    if (Vers* e = findver(tag, getcurver(RELEASE_LIST))) {
        if (dlvl >= 2)
            std::fprintf(stderr, " Got %s version from %s\n", tag, RELEASE_LIST);
        return judge(v, e, fspec, name);
    }
    Pvfs* own = makevfs();
    if (dlvl >= 2)
        std::fprintf(stderr, " Got %s version from makevfs\n", tag);
    Vers* e = findver(tag, own);
    int verdict = e ? judge(v, e, fspec, name) : -3;
    kill_pvfs(own);
    return verdict;
}

}  // namespace

float data_version(FILE* f)
{
    if (!f)
        return 0;
    long pos = std::ftell(f);
    std::rewind(f);
    skip_bom(f);
    char line[DV_LINE + 1];
    float v = 0;
    while (std::fgets(line, sizeof line, f) && !versionline(line, &v))
        v = 0;
    std::clearerr(f);
    std::fseek(f, pos, SEEK_SET);
    return v;
}

int data_check(const char* fspec, const char* name, const char* tag, int dlvl)
{
    FILE* f = fspec ? iopen(fspec, "r") : nullptr;
    if (!f)
        return -3;
    float v = data_version(f);
    if (dlvl >= 1)
        std::printf(" For %s, version = %.2f\n", fspec, v);
    int verdict = judgeversion(v, fspec, name ? name : fspec, tag, dlvl);
    // A file that fails the integrity test is still loaded, so it must not turn an
    // unknown kind (never loaded) into a loadable one.
    const int flags = verifile(f, nullptr, dlvl, nullptr);
    std::fputs(travel_note((std::string("File ") + fspec).c_str(), flags).c_str(), stderr);
    if ((flags & SL_INTACT) != SL_INTACT) {
        std::fprintf(stderr, " *WARNING: File %s has been changed from distribution.\n", fspec);
        if (verdict != -3)
            verdict = -1;
    }
    iclose(f);
    return verdict;
}
