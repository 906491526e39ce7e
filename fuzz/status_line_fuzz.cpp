// Arbitrary bytes as the end of a file, read back the way the verifier reads
// status lines: the last line found, classified and decoded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "signing/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(reinterpret_cast<const char*>(data), size);
    slfields d;
    decode_last(bytes.c_str(), &d, 0);
    if (size == 0)
        return 0;
    FILE* f = fmemopen(&bytes[0], size, "rb");
    if (!f)
        return 0;
    char line[SL_BUFSIZE];
    llof(line, sizeof line, f);
    std::fclose(f);
    int st = stat_line(line, sizeof line);
    if (st > 0)
        decode_last(line + st, &d, 0);
    return 0;
}
