// Arbitrary bytes as a slit-mask definition file, read with and without an element
// ring; the objects read are put in cutting order, written back as an SMDF and read
// again, and must come back as many and of the same kinds.
#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/pathorder.h"
#include "engine/smdf.h"
#include "fuzzenv.h"
#include "fuzzring.h"

namespace {

std::string dir;

element* synthetic()
{
    static const char* const lines[] = {
        "Telescope Corvalen 71089.373", "Telescope Corvalen2 71089.123", "Colimator col 1500",
        "Camera cam 300", "Detector TD 100 1000 0", "Field N -50 50 -40 40",
        "Instrument VORAN_sc col GRISM cam TD", "Instrument TELK3_NOR col GRISM cam TD",
        "Grating G300 300", "Subfield QUILL 1",
    };
    return ring_of(lines);
}

std::vector<int> kinds(const Obs* a)
{
    std::vector<int> k;
    objq* q = a->ob;
    if (q) do {
            k.push_back(q->type * 256 + q->flag);
            q = q->next;
        } while (q != a->ob);
    return k;
}

bool overflowed(const std::string& path)
{
    FILE* f = fopen(path.c_str(), "rb");
    std::string text;
    for (int c; f && (c = getc(f)) != EOF;) text += static_cast<char>(tolower(c));
    if (f) fclose(f);
    return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    dir = fuzzfolder("smdf_fuzz", argc, argv);
    if (!freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static element* gs = synthetic();
    element* ring = size % 2 ? gs : nullptr;
    std::string in = dir + "/input.SMF";
    FILE* f = fopen(in.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    Obs* a = read_smdf(in.c_str(), ring);
    unlink(in.c_str());
    // A mask with an object line that cannot be placed or sized is refused.
    if (!a) return 0;
    if (strnlen(a->oname, sizeof a->oname) > ONAME_LEN || strnlen(a->fname, sizeof a->fname) > FNAME_LEN)
        abort();
    int n = 0;
    for (objq* q = a->ob; q && (n == 0 || q != a->ob); q = q->next) ++n;
    a->ob = reorder(a->ob, (2 * n + 1) / 3, 0);
    std::vector<int> before = kinds(a);
    if (static_cast<int>(before.size()) != n) abort();
    if (write_smdf(a) != 0) abort();
    char name[FNAME_LEN + 1];
    snprintf(name, sizeof name, "%s", a->fname);
    kill_obs(a);
    // The stem written is the file-name characters of the name read.
    std::string written;
    for (const char* c = name; *c; ++c)
        if (isalnum(static_cast<unsigned char>(*c)) || strchr("+-_", *c)) written += *c;
    if (written.empty()) written = "Unnamed";
    std::string path = dir + "/" + written + ".SMF";
    Obs* b = read_smdf(path.c_str(), ring);
    if (!b) abort();
    // A value beyond the range of doubles once turned into degrees is written as
    // "inf", which the reader refuses with its line.
    if (kinds(b) != before && !overflowed(path)) abort();
    unlink(path.c_str());
    kill_obs(b);
    return 0;
}
