// Paths as git prints them in raw diff output: quoted in C style when they hold control
// characters, quotes, backslashes or bytes above 0x7F.
#pragma once

#include <cstdio>
#include <string>

namespace repo_probe {

inline std::string quote_git_path(const std::string& path) {
    bool needs_quotes = false;
    for (unsigned char c : path)
        if (c < 0x20 || c == '"' || c == '\\' || c >= 0x7F)
            needs_quotes = true;
    if (!needs_quotes)
        return path;
    std::string out = "\"";
    for (unsigned char c : path) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\a':
            out += "\\a";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\v':
            out += "\\v";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (c < 0x20 || c >= 0x7F) {
                char octal[5];
                std::snprintf(octal, sizeof octal, "\\%03o", c);
                out += octal;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

} // namespace repo_probe
