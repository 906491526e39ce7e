// Arbitrary bytes as a data file from the maker, whose version comment is read
// before the file is loaded: the first "! ( Version <number> )" line, wherever the
// reader stood, and the reader left where it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "signing/datacheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    FILE* f = fmemopen(&bytes[0], size, "rb");
    if (!f)
        return 0;
    std::fseek(f, static_cast<long>(size / 2), SEEK_SET);
    data_version(f);
    if (std::ftell(f) != static_cast<long>(size / 2))
        __builtin_trap();
    std::fclose(f);
    return 0;
}
