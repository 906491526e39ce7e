// The maker's side in the tests: RSA keys made at run time and the loopback
// stand-in for the maker's FTP folder (ftpstandin.py beside this file).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// An RSA key pair of the given size written as PEM into dir: <stem>.pem (private,
// protected by pass when one is given) and <stem>_pub.pem (public).
struct keypair {
    std::string priv, pub;
    explicit keypair(const std::string& dir, const std::string& stem = "key", int bits = 960,
                     const std::string& pass = "");
};

// The stand-in FTP server on 127.0.0.1 serving dir; base is "ftp://127.0.0.1:N/".
// mode "serve" serves; "mute", "stall" and "deny" play a server that fails (see the
// script). Files named in partial are cut short on the wire.
struct ftpstandin {
    pid_t pid = -1;
    std::string base, log;
    explicit ftpstandin(const std::string& dir, const std::vector<std::string>& partial = {},
                        const std::string& mode = "serve");
    ~ftpstandin();
    ftpstandin(const ftpstandin&) = delete;
    ftpstandin& operator=(const ftpstandin&) = delete;
    void stop();
    int sent(const std::string& name) const;  // times name was sent
    int connects() const;                     // connections made to it
};
