// Whole-file reads and writes, the anonymous FTP download into memory, and the
// local copies ".loc_<name>" that spare a download for 30 hours.
#pragma once

#include <cstddef>
#include <string>

// The whole file as a new NUL-terminated string; null when it cannot be opened.
char* getafile(const char* filename);
// Writes buf as the whole file; a failure is reported and the run goes on.
void putafile(const char* buf, const char* filename);

// Receive function of a download: appends size*nmemb bytes to the Dbuf at data and
// keeps it NUL-terminated. Returns the bytes taken; 0 (which ends the transfer)
// when memory runs out or the download grows beyond FETCH_MAX.
constexpr size_t FETCH_MAX = 1 << 20;
size_t WriteMemoryCallback(void* ptr, size_t size, size_t nmemb, void* data);

// Transfers are bounded so that an unreachable or stalled server costs a start-up
// a few seconds at most, never a hang: FETCH_CONNECT_S to connect and log in, as
// long for any answer of the server and for a transfer that stands still, and
// FETCH_TOTAL_S in all.
constexpr long FETCH_CONNECT_S = 10;
constexpr long FETCH_TOTAL_S = 60;

// What a run knows of the maker's FTP server. A server that failed (no answer, a
// stalled transfer, a refused login) is not asked again in the same run, so a run
// of any number of files waits for it at most once. The bounds are in
// milliseconds; only tests shorten them.
struct ftpstate {
    long connect_ms = FETCH_CONNECT_S * 1000;
    long total_ms = FETCH_TOTAL_S * 1000;
    bool failed = false;  // the server failed; nothing more is fetched
    std::string refused;  // a base address refused (and said so) in this run
};
ftpstate& ftpserver();
// Forgets what the run learnt of the server (for tests and changed settings).
void ftp_reset();

// The base address of the maker's folder, "" when none is configured or the one
// configured is not an ftp:// address (said once on standard error).
const char* ftpbase();

// Downloads url with the anonymous login into a new string; null when the
// transfer failed in any way, even after some bytes arrived, or brought nothing,
// and at once when the server already failed in this run. The first failure of
// the server itself is said on standard error.
char* getFTP(const char* url);

// The content of the local copy filename when it is younger than LOCAL_MAX_AGE
// seconds; an older one, or one dated more than a second ahead, is deleted.
constexpr double LOCAL_MAX_AGE = 30 * 3600.0;
char* locread(const char* filename);
