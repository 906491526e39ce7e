/*
 * Reads and writes whole files, downloads a URL over anonymous FTP into a growing NUL-terminated
 * buffer, and serves local copies while they are young enough. getFTP sends each received piece
 * through WriteMemoryCallback into a Dbuf and records in the file-scope ftpstate when the server
 * fails, so later calls in the run return null without a connection. ftpbase keeps a refused base
 * address in the same state so the refusal is reported once. locread deletes a stale copy and
 * otherwise hands the file to getafile.
 */
#include "signing/fetch.h"

#include <curl/curl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "core/files.h"
#include "core/strutil.h"
#include "core/vqtypes.h"
#include "signing/settings.h"

namespace {

// Seconds from the file's modification to now (negative when dated ahead).
double age(const struct stat& st)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The nanosecond difference may be negative and the sum still comes out right: 5 s and
    // -300000000 ns give 4.7 s.
    return static_cast<double>(now.tv_sec - st.st_mtim.tv_sec) +
           (now.tv_nsec - st.st_mtim.tv_nsec) * 1e-9;
}

bool curlready()
{
    // The function-local static runs curl_global_init on the first call only, so a failed
    // initialisation is never retried in the run.
    static const bool ok = curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
    return ok;
}

// Whether a failed transfer says the server itself is of no use for this run,
// rather than that one file is missing, too long or came short.
bool serverfault(CURLcode rc)
{
    // The cases listed as false concern one file or the local buffer; WriteMemoryCallback
    // returning 0 surfaces as CURLE_WRITE_ERROR. Timeouts, refused connections and failed logins
    // fall to default and mark the server failed.
    switch (rc) {
    case CURLE_OK:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_OUT_OF_MEMORY:
        return false;
    default:
        return true;
    }
}

ftpstate state;

}  // namespace

char* getafile(const char* filename)
{
    FILE* f = filename ? xopen(filename, "rb") : nullptr;
    if (!f)
        return nullptr;
    std::string text;
    char piece[4096];
    size_t n;
    while ((n = std::fread(piece, 1, sizeof piece, f)) > 0)
        text.append(piece, n);
    iclose(f);
    return kstrndup(text.c_str(), text.size());
}

void putafile(const char* buf, const char* filename)
{
    std::string tmp;
    FILE* f = filename ? topen(filename, tmp) : nullptr;
    // A null buf writes an empty file.
    size_t n = buf ? std::strlen(buf) : 0;
    bool ok = f && std::fwrite(buf ? buf : "", 1, n, f) == n;
    // A failing tclose also counts as a failure, even when every byte was written.
    if (f && tclose(f, tmp, filename, ok) != 0)
        ok = false;
    if (!ok)
        std::printf(" *Could not write file to \"%s\".\n", filename ? filename : "");
}

size_t WriteMemoryCallback(void* ptr, size_t size, size_t nmemb, void* data)
{
    Dbuf* d = static_cast<Dbuf*>(data);
    size_t add = size * nmemb;
    // The filled length is measured with strlen, which relies on the terminator written at the end
    // of every call.
    size_t used = d->buf ? std::strlen(d->buf) : 0;
    // When size*nmemb wraps around, dividing back by nmemb no longer gives size.
    if (nmemb != 0 && add / nmemb != size)
        return 0;
    // Returning fewer bytes than offered makes curl abort the transfer; the two tests keep the
    // whole download at most FETCH_MAX bytes without overflowing the sum.
    if (add > FETCH_MAX || used + add > FETCH_MAX)
        return 0;
    size_t need = used + add + 1;
    if (need > static_cast<size_t>(d->size)) {
        // Growing to at least double keeps reallocations few: from size 0, a 100-byte piece gives
        // 101; a following 50-byte piece needs 151 and gets 202.
        size_t grown = std::max<size_t>(need, 2 * static_cast<size_t>(d->size));
        char* nb = static_cast<char*>(std::realloc(d->buf, grown));
        if (!nb)
            return 0;
        d->buf = nb;
        // need is at most FETCH_MAX+1, so grown stays below about 2 MiB and fits an int.
        d->size = static_cast<int>(grown);
    }
    std::memcpy(d->buf + used, ptr, add);
    d->buf[used + add] = '\0';
    return add;
}

ftpstate& ftpserver()
{
    return state;
}

void ftp_reset()
{
    state = ftpstate{};
}

const char* ftpbase()
{
    const char* base = vq_setting(VQ_FTPBASE);
    // Anything else (file://, http://, ...) would let the setting read local files
    // or other services in the name of the maker's folder.
    if (!*base || strncasecmp(base, "ftp://", 6) == 0)
        return base;
    // Reported only when the address differs from the last refused one, so repeated calls say it
    // once.
    if (state.refused != base) {
        state.refused = base;
        std::fprintf(stderr, " ** VQ_FTPBASE \"%s\" is not an ftp:// address; nothing is downloaded.\n",
                     base);
    }
    return "";
}

char* getFTP(const char* url)
{
    // No connection is tried once the server failed in this run or curl could not be initialised.
    if (!url || !*url || state.failed || !curlready())
        return nullptr;
    CURL* h = curl_easy_init();
    if (!h)
        return nullptr;
    Dbuf d{nullptr, 0};
    char why[CURL_ERROR_SIZE] = "";
    std::string pass = vq_setting(VQ_FTPPASS);
    curl_easy_setopt(h, CURLOPT_URL, url);
    // Only ftp is allowed here, whatever url the caller passes.
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, why);
    // Turning EPSV off makes libcurl use PASV for passive mode.
    curl_easy_setopt(h, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(h, CURLOPT_USERNAME, "anonymous");
    curl_easy_setopt(h, CURLOPT_PASSWORD, pass.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, state.connect_ms);
    // Any answer, and any byte of a transfer, may take as long as the connection.
    const long answer_s = std::max(1L, (state.connect_ms + 999) / 1000);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, answer_s);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, answer_s);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, state.total_ms);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(h);
    curl_easy_cleanup(h);
    if (serverfault(rc)) {
        state.failed = true;
        std::fprintf(stderr,
                     " ** FTP server %s did not answer (%s); nothing more is downloaded in this"
                     " run, which uses local copies, the configured keys and the built-in"
                     " version table instead.\n",
                     ftpbase(), *why ? why : curl_easy_strerror(rc));
    }
    // d.buf stays null when nothing arrived; a failed or empty transfer frees whatever did arrive.
    if (rc != CURLE_OK || !d.buf || !*d.buf) {
        std::free(d.buf);
        return nullptr;
    }
    return d.buf;
}

char* locread(const char* filename)
{
    if (!filename) {
        if (dodebug >= 3)
            std::printf(" **No local version file name given.\n");
        return nullptr;
    }
    struct stat st {};
    int rc = stat(filename, &st);
    if (rc != 0) {
        if (dodebug >= 2)
            std::printf(" **File \"%s\" not available, stat %d\n", filename, rc);
        return nullptr;
    }
    if (access(filename, R_OK) != 0) {
        if (dodebug >= 2)
            std::printf(" **No read access to \"%s\"\n", filename);
        return nullptr;
    }
    double sec = age(st);
    if (dodebug >= 4)
        std::printf(" **File \"%s\" appears to be %.3f hours old.\n", filename, sec / 3600);
    // More than a second ahead counts as bad, like a copy older than 30 hours, and either one is
    // removed.
    if (sec > LOCAL_MAX_AGE || sec < -1.0) {
        std::remove(filename);
        if (dodebug >= 2)
            std::printf(" *Deleted old local file %s\n", filename);
        return nullptr;
    }
    if (dodebug >= 2)
        std::printf(" *Got data from local file %s\n", filename);
    return getafile(filename);
}
