// Fixtures of the signing tests: scratch folders, settings, RSA keys made at run
// time, and the loopback stand-in for the maker's FTP folder.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

// A fresh folder under the working directory, removed with its content at the end.
struct scratch {
    std::string path;
    scratch();
    ~scratch();
    std::string at(const std::string& name) const { return path + "/" + name; }
};

// Runs in dir for its lifetime (local copies live in the current directory).
struct inside {
    std::string old;
    explicit inside(const std::string& dir);
    ~inside();
};

#include "standin.h"

// Sets settings and other environment variables for its lifetime; the cached
// release lists are forgotten on both ends.
struct envset {
    envvars vars;
    envset(std::initializer_list<std::pair<const char*, std::string>> vars);
    ~envset();
};

// A 960-bit RSA key pair written as PEM: key.pem (private), pub.pem (public).
struct keypair {
    std::string priv, pub;
    explicit keypair(const std::string& dir, const std::string& stem = "key");
};

// The stand-in FTP server on 127.0.0.1 serving dir; base is "ftp://127.0.0.1:N/".
struct ftpstandin {
    std::unique_ptr<standin> server;
    std::string base, log;
    explicit ftpstandin(const std::string& dir, const std::vector<std::string>& partial = {});
    ~ftpstandin();
    void stop();
    int sent(const std::string& name) const;  // times name was sent
};

// A loopback address where nothing listens.
std::string closedbase();

std::string readfile(const std::string& path);
void writefile(const std::string& path, const std::string& bytes);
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
