/*
 * Finds the maker's release list and the public keys of the releases, first from a local copy in
 * the current directory and then by FTP from the configured folder. A download that decodes
 * replaces the local copy. getcurver caches each decoded list by file name for the whole run and
 * puts its settings into the environment through setvfsenv. The pointers it returns belong to that
 * cache until clear_curver frees them. get_ftpkey keeps a downloaded key file only after readkey
 * accepts it as an RSA public key.
 */
#include "signing/release.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "core/strutil.h"
#include "core/vqtypes.h"
#include "signing/fetch.h"
#include "signing/keys.h"
#include "signing/settings.h"

namespace {

// Release lists obtained in this run, by file name; each is kept for the whole run.
std::map<std::string, Pvfs*>& curvers()
{
    // A function-local static, so the map exists on first use; it holds every list getcurver
    // returned until clear_curver frees them.
    static std::map<std::string, Pvfs*> cache;
    return cache;
}

std::string localname(const char* name)
{
    // The prefix keeps local copies apart from the names in the maker's folder: "vqvers.dat" is
    // kept as ".loc_vqvers.dat".
    return std::string(".loc_") + name;
}

// The local copy of the release list when it decodes and its check value holds;
// a copy that fails is deleted.
Pvfs* localvfs(const char* file)
{
    std::string loc = localname(file);
    char* text = locread(loc.c_str());
    if (!text)
        return nullptr;
    Pvfs* r = getvfs(text, "Local File");
    std::free(text);
    if (!r && dodebug >= 4)
        std::printf(" ** %s version data did NOT decode in getcurver.\n", loc.c_str());
    if (vsaccept(r))
        return r;
    if (dodebug >= 4)
        std::printf(" ** Local Version checksum violation in getcurver.\n");
    // The copy that failed is removed, so getcurver goes on to ftpvfs and no later run reads it
    // again.
    std::remove(loc.c_str());
    return kill_pvfs(r);
}

// The release list from the maker's folder; one that decodes is kept as the local copy.
Pvfs* ftpvfs(const char* file)
{
    std::unique_ptr<char, decltype(&std::free)> url(ftpurl(file), &std::free);
    // An empty address means no folder is configured, so nothing is downloaded.
    if (!url || !*url)
        return nullptr;
    if (dodebug >= 2)
        std::fprintf(stderr, " Doing FTP from %s\n", url.get());
    char* text = getFTP(url.get());
    Pvfs* r = getvfs(text, "FTP");
    // Only text that decoded is saved, so a failed or garbled download never overwrites the local
    // copy.
    if (r)
        putafile(text, localname(file).c_str());
    else if (text && dodebug >= 4)
        std::printf(" ** %s version data did NOT decode in getcurver.\n", file);
    std::free(text);
    return r;
}

}  // namespace

char* ftpurl(const char* name)
{
    std::string base = ftpbase();
    // An empty heap text rather than null, so callers free the result in every case and test its
    // first byte.
    if (base.empty() || !name)
        return kstrndup("", 0);
    if (base.back() != '/')
        base += '/';
    base += name;
    return kstrndup(base.c_str(), base.size());
}

char* pubfs(const char* rl)
{
    // Each call overwrites this buffer, so get_ftpkey copies the name into a string at once.
    static char name[16];
    char digits[8];
    cpyan(digits, rl ? rl : vstr(KEYREL));
    std::snprintf(name, sizeof name, "erlu%s.pem", digits);
    return name;
}

EVP_PKEY* get_ftpkey(const char* rl)
{
    std::string name = pubfs(rl);
    std::string loc = localname(name.c_str());
    char* text = locread(loc.c_str());
    bool fetched = false;
    if (!text) {
        std::unique_ptr<char, decltype(&std::free)> url(ftpurl(name.c_str()), &std::free);
        if (url && *url) {
            if (dodebug >= 2)
                std::fprintf(stderr, " Doing FTP to %s\n", url.get());
            text = getFTP(url.get());
            fetched = text != nullptr;
        }
    }
    EVP_PKEY* k = text ? readkey(text, std::strlen(text), false, nullptr) : nullptr;
    // Only a downloaded text that readkey accepted is saved; a key read from the local copy is not
    // written back.
    if (k && fetched)
        putafile(text, loc.c_str());
    std::free(text);
    return k;
}

Pvfs* getcurver(const char* file)
{
    if (!file)
        return nullptr;
    // A cached list is returned as it is, without reading the local copy or the folder again.
    auto hit = curvers().find(file);
    if (hit != curvers().end())
        return hit->second;
    Pvfs* r = localvfs(file);
    if (!r)
        r = ftpvfs(file);
    if (!r)
        return nullptr;
    // Runs once per file name, since later calls return from the cache before reaching it.
    setvfsenv(r);
    curvers()[file] = r;
    return r;
}

void clear_curver()
{
    // Every cached list is freed, so pointers getcurver handed out must not be used afterwards.
    for (auto& c : curvers())
        kill_pvfs(c.second);
    curvers().clear();
}
