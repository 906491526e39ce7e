// Extended attributes of a file, an access control list among them, set and read
// through the system calls alone (no acl library): what a save must keep.
#pragma once

#include <sys/xattr.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Every extended attribute of path by name; empty when it has none or they cannot
// be read.
inline std::map<std::string, std::string> attributes(const std::string& path)
{
    std::map<std::string, std::string> m;
    const ssize_t n = listxattr(path.c_str(), nullptr, 0);
    if (n <= 0) return m;
    std::vector<char> names(static_cast<size_t>(n));
    const ssize_t got = listxattr(path.c_str(), names.data(), names.size());
    for (const char* a = names.data(); got > 0 && a < names.data() + got; a += std::string(a).size() + 1) {
        const ssize_t len = getxattr(path.c_str(), a, nullptr, 0);
        std::string value(static_cast<size_t>(len > 0 ? len : 0), '\0');
        if (len >= 0 && getxattr(path.c_str(), a, value.data(), value.size()) == len) m[a] = value;
    }
    return m;
}

// Gives path a user attribute and an access control list that lets user 4242 read
// it (user rw, user 4242 r, group r, mask r, other none: mode 0640); false when the
// file system takes either not.
inline bool give_attributes(const std::string& path)
{
    const std::string note = "kept by every save";
    if (setxattr(path.c_str(), "user.kv.note", note.data(), note.size(), 0) != 0) return false;
    // The kernel's form of an access control list: version 2, then (tag, permissions,
    // id) entries in the order of their tags, little-endian.
    std::string acl;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) acl += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    const uint32_t NONE = 0xFFFFFFFF;
    const uint32_t entries[][3] = {{0x01, 6, NONE}, {0x02, 4, 4242}, {0x04, 4, NONE}, {0x10, 4, NONE}, {0x20, 0, NONE}};
    for (const auto& e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;
}
