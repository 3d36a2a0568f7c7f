/*
 * Decides whether a text may be opened and in what form, and words the log line when it may not.
 * shell_open_argument sorts by scheme: web and mail URLs are returned unchanged, while file URLs
 * are decoded to a path and join plain paths in open_file_argument. That function checks the path
 * as written, resolves it, then checks the file it really names. Each refusal is an empty optional
 * without a reason. No state is kept between calls, but the file checks read the file system each
 * time.
 */
#include "platform/shell/shell_open_rules.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "core/text/substring.h"

namespace {

constexpr size_t log_line_limit = 80;

// Bytes from 0x80 up are not controls here, so UTF-8 names pass.
bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7F;
}

bool has_control(std::string_view text) {
    for (char c : text)
        if (is_control(static_cast<unsigned char>(c)))
            return true;
    return false;
}

std::string lower(std::string_view text) {
    std::string out(text);
    ascii_lower_in_place(out);
    return out;
}

// The scheme of a URL ("http" in "HTTP://x"), lower case; empty when the text has none.
std::string url_scheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return {};
    for (size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':')
            return lower(text.substr(0, i));
        // A character no scheme may hold ends the search, so "a/b:c" has no scheme.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return {};
    }
    return {};
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = ascii_lower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The path of a local file URL, percent-decoded; none for another host or a bad escape.
std::optional<std::string> file_url_path(std::string_view url) {
    // The caller must have found the scheme "file" first; the five bytes are cut without a check.
    std::string_view rest = url.substr(5); // after "file:"
    if (rest.substr(0, 2) != "//")
        return std::nullopt;
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const std::string host = lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost")
        return std::nullopt;
    rest.remove_prefix(slash);
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        // Both digits must lie inside the text: "%4" at the end is refused.
        if (i + 2 >= rest.size())
            return std::nullopt;
        const int high = hex_digit(rest[i + 1]);
        const int low = hex_digit(rest[i + 2]);
        // %00 is refused because a zero byte would end the path early once it is passed as a C
        // string.
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            return std::nullopt;
        // "%2F" gives 2 * 16 + 15 = 47, a slash. Other decoded controls, such as %0A, are caught
        // later by open_file_argument.
        path += char(high * 16 + low);
        i += 2;
    }
    return path;
}

bool names_desktop_entry(std::string_view path) {
    return lower(path).ends_with(".desktop");
}

} // namespace

std::optional<std::string> open_file_argument(std::string_view path) {
    if (path.empty() || path[0] != '/' || has_control(path) || names_desktop_entry(path))
        return std::nullopt;
    const std::string given(path);
    char resolved[PATH_MAX];
    // Fails for a path that does not exist; otherwise links and ".." are gone from the result.
    if (!realpath(given.c_str(), resolved))
        return std::nullopt;
    struct stat info;
    if (stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // One execute bit is enough to refuse, whoever it belongs to.
    if (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH))
        return std::nullopt;
    // Asked again because a link with a harmless name may lead to a desktop entry.
    if (names_desktop_entry(resolved))
        return std::nullopt;
    return std::string(resolved);
}

std::optional<std::string> shell_open_argument(std::string_view text) {
    if (text.empty() || has_control(text))
        return std::nullopt;
    const std::string scheme = url_scheme(text);
    if (scheme == "http" || scheme == "https" || scheme == "mailto") {
        // Inner blanks stay (the text is one argument); a blank at either end is no URL.
        if (text.front() == ' ' || text.back() == ' ')
            return std::nullopt;
        const std::string_view rest = text.substr(scheme.size() + 1);
        if (scheme != "mailto" && (rest.substr(0, 2) != "//" || rest.size() == 2))
            return std::nullopt;
        if (rest.empty())
            return std::nullopt;
        return std::string(text);
    }
    if (scheme == "file") {
        const std::optional<std::string> path = file_url_path(text);
        if (!path)
            return std::nullopt;
        return open_file_argument(*path);
    }
    // Other schemes end here too and are refused, since their text does not start with a slash.
    return open_file_argument(text);
}

std::string refusal_log_line(std::string_view text) {
    std::string line = "Refused to open: ";
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::string piece;
        // Backslashes are doubled so that a literal "\x0a" in the text differs from an escaped
        // line feed.
        if (c == '\\')
            piece = "\\\\";
        else if (is_control(c))
            piece = {'\\', 'x', digits[c >> 4], digits[c & 15]};
        else
            piece = std::string(1, char(c));
        // A UTF-8 sequence stays whole or goes whole.
        size_t sequence_end = i + 1;
        if (c >= 0xC0)
            while (sequence_end < text.size() &&
                   (static_cast<unsigned char>(text[sequence_end]) & 0xC0) == 0x80)
                piece += text[sequence_end++];
        // The last piece may use the room the ellipsis would take.
        const size_t room = sequence_end == text.size() ? log_line_limit : log_line_limit - 3;
        // The prefix takes 17 of the 80 bytes. Unless the piece is the last, the line may grow
        // only to 77, so "..." always fits.
        if (line.size() + piece.size() > room) {
            line += "...";
            return line;
        }
        line += piece;
        // The loop's own increment then lands on the byte after the sequence.
        i = sequence_end - 1;
    }
    return line;
}
