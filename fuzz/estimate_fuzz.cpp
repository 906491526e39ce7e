// Arbitrary bytes as a G-code file, read back and timed the way the cutter
// estimates its own output. The first byte picks the reader's debug level.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "brenlow/estimate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    if (size < 2)
        return 0;
    int gdbug = data[0] % 4 - 1;
    std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    FILE* f = fmemopen(&bytes[0], bytes.size(), "rb");
    if (!f)
        return 0;
    Timing.Acon = (data[0] & 4) ? 5e-4 : 0;
    mlist* head = Read_ncfile(f, gdbug, gdbug);
    find_times(head);
    while (head)
        head = freeml(head);
    std::fclose(f);
    return 0;
}
