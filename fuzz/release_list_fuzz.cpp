// Arbitrary bytes as the maker's release list, read as a download or a local copy
// is: decoded, judged by its check value, written back in the text form and read
// again. Nothing from the list reaches the environment here.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "signing/settings.h"
#include "signing/versions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("VQ_ALLOWLIST", "", 1);
    vq_settings_load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    Pvfs* p = getvfs(text.c_str(), "FTP");
    vsaccept(p);
    if (p) {
        findver("OpticD", p);
        char* back = putvfs(p);
        kill_pvfs(getvfs(back, "again"));
        std::free(back);
    }
    kill_pvfs(p);
    return 0;
}
