// Fixtures of the signing tests: settings, and the keys and FTP stand-in of the
// maker's side (standin.h); scratch folders and whole files (scratchdir.h).
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scratchdir.h"
#include "standin.h"

// Sets settings and other environment variables for its lifetime; the cached
// release lists are forgotten on both ends.
struct envset {
    envvars vars;
    envset(std::initializer_list<std::pair<const char*, std::string>> vars);
    ~envset();
};

// A loopback address where nothing listens.
std::string closedbase();

// Signs the file in place with signfile; returns signfile's result.
int signpath(const std::string& path, int marker = '!');
// verifide on the file: its result and what it printed.
std::pair<int, std::string> verdict(const std::string& path, int dlvl = 0);
// verifile flags of the file.
int flagsof(const std::string& path);
// The last line of a file (from the byte after the last-but-one newline).
std::string lastline(const std::string& bytes);
// SHA-1 of text.
std::string sha1(const std::string& text);
// RSA PKCS#1 v1.5 signature of the 20 bytes cs with SHA-1 as digest type.
std::string rsasig(const std::string& privpem, const std::string& cs);
std::string sixbit(const std::string& bytes);
std::string hexof(const std::string& bytes);
// A release list whose VQunit entry holds the check value of its entries.
std::string releaselist(const std::string& entries, const std::string& extra = "",
                        int selector = 2);
