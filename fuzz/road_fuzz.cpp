// Arbitrary bytes as an observation file and an object list (parted by a line
// "%%"), through the generator's placement and conflict road with the bundled
// optics: placement, detector gaps, sorting, the conflict scan and deconfliction.
// Whatever the input, the road ends, frees everything and says no more on standard
// output than a bound that grows with the input.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/getdata.h"
#include "engine/conflict.h"
#include "engine/deconflict.h"
#include "engine/objlist.h"
#include "engine/place.h"
#include "engine/sortq.h"
#include "fuzzring.h"
#include "optics/classify.h"
#include "optics/opticdef.h"

namespace {

// Bytes of standard output allowed: a fixed part for the reports, and a share of
// each input byte for the messages its lines may bring.
constexpr long OUT_FIXED = 64 * 1024;
constexpr long OUT_PER_BYTE = 64;

const std::string PARTING = "\n%%\n";

element* bundled()
{
    mdebug = 0;
    return static_cast<element*>(get_data(VQ_DATA_DIR "/opticdef.dat", optstore, GD_DELIM, GD_LEADCOM,
                                          GD_ANYCOM, GD_DXCOM, "", ""));
}

FILE* reading(std::string& text)
{
    return text.empty() ? nullptr : fmemopen(&text[0], text.size(), "rb");
}

// The object ring of the list text, numbered from 1 as the queue reader numbers it;
// the slicer-aperture mode makes its areas instead.
void objects(Obs* a, std::string& list)
{
    if (FeatIndx(a) == F_qwlap) {
        fill_objects(a);
        return;
    }
    if (FILE* f = reading(list)) {
        a->ob = read_objectlist(f, a);
        fclose(f);
    }
    int order = 0;
    objq* q = a->ob;
    if (q) do {
            q->order = ++order;
            q = q->next;
        } while (q != a->ob);
}

void road(Obs* a)
{
    if (!a->Instr_mt || !a->ob || (!a->Disperser && FeatIndx(a) != F_qwlap)) return;
    if (FeatIndx(a) != F_qwlap) object_setup(a);
    add_gaps(a);
    a->ob = sort_obj(a->ob, sort_decide);
    scan_conflicts(a);
    drop_single_confs(a);
    deconflict(a);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Standard output goes to memory, where each input's share is measured.
    int fd = memfd_create("road-out", 0);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) abort();
    close(fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static element* gs = bundled();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (!gs || size == 0 || names_a_file(bytes)) return 0;
    const size_t cut = bytes.find(PARTING);
    std::string obs = bytes.substr(0, cut);
    std::string list = cut == std::string::npos ? "" : bytes.substr(cut + PARTING.size());
    FILE* f = reading(obs);
    if (!f) return 0;
    fresh_state();
    Obs* a = read_obsfile(f, gs);
    fclose(f);
    objects(a, list);
    road(a);
    kill_obs(a);
    fflush(stdout);
    const long said = ftell(stdout);
    if (said > OUT_FIXED + OUT_PER_BYTE * static_cast<long>(size)) abort();
    if (ftruncate(STDOUT_FILENO, 0) != 0 || fseek(stdout, 0, SEEK_SET) != 0) abort();
    return 0;
}
