// Printed reports compared as text where some figures vary from run to run.
#pragma once

#include <cctype>
#include <string>

// The text with every run of digits shown as one '9': processor times vary.
inline std::string digits_as_9(const std::string& s)
{
    std::string r;
    bool in_number = false;
    for (char c : s) {
        const bool digit = isdigit(static_cast<unsigned char>(c)) != 0;
        if (!digit)
            r += c;
        else if (!in_number)
            r += '9';
        in_number = digit;
    }
    return r;
}
