// Internal paths: Windows form conversions, path utilities and the special directories.
#include "core/fs/path.h"

#include "core/fs/file.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace {

// Converts paths between Windows text and the internal '/' form, takes paths apart and joins them,
// and finds the home and program directories. The conversions to Windows text share one prefix
// rewrite that works in place and never changes the length, for char and char16_t alike. The
// splitting functions all rest on split_path and return views, so the caller's text must outlive
// them. Joining goes through path_normalise_dots, whose result is a view of the caller's buffer
// and has to be copied before that buffer goes.
template <class Char>
void rewrite_prefix(Char* path, size_t length) {
    if (length <= 1 || path[0] != '/') {
        return;
    }
    if (path[1] == '/') {
        return; // already a network path written with forward slashes
    }
    // "/?server/share" becomes "/\server/share" here; the slash pass that may follow turns it into
    // "\\server\share".
    if (path[1] == '?') {
        path[1] = '\\';
        return;
    }
    // "/C/x" becomes "C:/x": the letter moves to the front before its old place is overwritten
    // with ':'.
    path[0] = path[1];
    path[1] = ':';
}

template <class Char>
void slashes_to_backslashes(Char* path, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (path[i] == '/') {
            path[i] = '\\';
        }
    }
}

std::string user_database_home() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may give -1 for no fixed limit, hence the fallback size.
    std::vector<char> scratch(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r returns its error code and does not rely on errno. ERANGE means the scratch space
    // was too small, so it is doubled and the lookup repeated.
    while (getpwuid_r(getuid(), &entry, scratch.data(), scratch.size(), &found) == ERANGE) {
        scratch.resize(scratch.size() * 2);
    }
    // pw_dir points into scratch, so it is copied into a string before scratch goes.
    return found != nullptr && found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

} // namespace

// The prefix is rewritten first, while its backslashes and colon can still be recognised:
// "\\server\share" becomes "\?server\share", and the loop then gives "/?server/share". "C:\x"
// becomes "/C\x" and then "/C/x".
void normalise_native_path(std::string& path) {
    if (path.size() >= 2) {
        if (path[0] == '\\' && path[1] == '\\') {
            path[1] = '?';
        } else if (path[1] == ':') {
            path[1] = path[0];
            path[0] = '/';
        }
    }
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (path.empty() || path[0] != '~') {
        return;
    }
    // Taken before path is overwritten with the home directory. The slashes are already converted,
    // so "~\x" and "~/x" both leave "x".
    const std::string rest = path.substr(path.size() >= 2 && path[1] == '/' ? 2 : 1);
    const std::string& home = home_directory();
    path = home;
    // A home of "/" already ends in a slash and gets no second one.
    if (!home.empty() && home.back() != '/') {
        path += '/';
    }
    path += rest;
}

std::string from_native_path(substring path) {
    std::string result = path.to_string();
    normalise_native_path(result);
    return result;
}

std::string from_native_wide_path(const std::u16string& path) {
    std::string result = utf16_to_utf8(path);
    normalise_native_path(result);
    return result;
}

void to_native_prefix_in_place(char* path, size_t length) {
    rewrite_prefix(path, length);
}
void to_native_prefix_in_place(char16_t* path, size_t length) {
    rewrite_prefix(path, length);
}

void to_native_path_in_place(char* path, size_t length) {
    rewrite_prefix(path, length);
    slashes_to_backslashes(path, length);
}

void to_native_wide_path_in_place(char16_t* path, size_t length) {
    rewrite_prefix(path, length);
    slashes_to_backslashes(path, length);
}

std::string to_native_path(substring path) {
    std::string result = path.to_string();
    to_native_path_in_place(result.data(), result.size());
    return result;
}

std::u16string to_native_wide_path(substring path) {
    std::u16string result = utf8_to_utf16(path);
    to_native_wide_path_in_place(result.data(), result.size());
    return result;
}

std::string to_drive_path(const std::string& path) {
    std::string result = path;
    rewrite_prefix(result.data(), result.size());
    return result;
}

std::string home_directory_from_environment() {
    const char* variable = std::getenv("HOME");
    // An empty HOME is treated like an unset one.
    std::string home =
        variable != nullptr && *variable != '\0' ? std::string(variable) : user_database_home();
    // The root directory keeps its only '/'.
    if (home.size() > 1 && home.back() == '/') {
        home.pop_back();
    }
    return home;
}

// The first call fixes the value, so a later change of HOME is not seen, and the returned
// reference stays valid.
const std::string& home_directory() {
    static const std::string home = home_directory_from_environment();
    return home;
}

std::string executable_path() {
    std::string path;
    if (!module_file_name(path)) {
        return {};
    }
    return path;
}

std::string executable_directory() {
    // path_directory returns a view into the temporary string; to_string copies it before that
    // string is destroyed at the end of the statement.
    static const std::string directory = path_directory(executable_path()).to_string();
    return directory;
}

std::string long_path(substring path) {
    return path.to_string();
}

std::string real_path(const std::string& path) {
    std::string resolved;
    resolve_real_path(path, resolved);
    return resolved;
}

// empty_it matters only for a directory that already exists. A failed creation is not reported to
// the caller.
void ensure_directory(const std::string& path, bool empty_it) {
    if (!is_directory(path.c_str())) {
        create_directory(path.c_str());
        return;
    }
    if (empty_it) {
        delete_directory_contents(path);
    }
}

// For "/a/b.txt/" the directory is "/a", the file name "b.txt", the stem "b" and the extension
// "txt". The directory leaves out its last slash, so it is empty for both "x" and "/x", and a
// caller that must tell them apart has to look at the first character.
path_parts split_path(substring path) {
    if (path.empty()) {
        return {};
    }
    const char* end = path.end[-1] == '/' ? path.end - 1 : path.end;
    const char* slash = substring(path.begin, end).rfind('/');
    path_parts parts;
    parts.directory = substring(path.begin, slash != nullptr ? slash : path.begin);
    parts.file_name = substring(slash != nullptr ? slash + 1 : path.begin, end);
    const char* dot = parts.file_name.rfind('.');
    // A leading dot belongs to the name: ".profile" is all stem and has no extension.
    if (dot != nullptr && dot != parts.file_name.begin) {
        parts.stem = substring(parts.file_name.begin, dot);
        parts.extension = substring(dot + 1, end);
    } else {
        parts.stem = parts.file_name;
        parts.extension = substring(end, end);
    }
    return parts;
}

substring path_directory(substring path) {
    return split_path(path).directory;
}
substring path_file_name(substring path) {
    return split_path(path).file_name;
}
substring path_stem(substring path) {
    return split_path(path).stem;
}
substring path_extension(substring path) {
    return split_path(path).extension;
}

std::string path_replace_extension(substring path, substring extension) {
    const path_parts parts = split_path(path);
    if (!parts.extension.empty()) {
        // The extension is a view into path, so the text up to its start still includes the dot:
        // "a/b.txt" with "md" gives "a/b." + "md".
        return std::string(path.begin, parts.extension.begin) + extension.to_string();
    }
    if (!parts.stem.empty()) {
        return std::string(path.begin, parts.stem.end) + "." + extension.to_string();
    }
    return {};
}

substring path_normalise_dots(substring path, inline_buffer& buffer) {
    buffer.resize(0);
    const bool absolute = !path.empty() && path[0] == '/';
    const bool trailing_slash = !path.empty() && path.end[-1] == '/';
    if (absolute) {
        buffer.push_back('/');
    }
    // The length that ".." may never cut below: 1 for an absolute path, 0 for a relative one.
    const size_t root = buffer.size();
    size_t components = 0;
    for (const char* p = path.begin; p < path.end;) {
        const char* slash = substring(p, path.end).find_char('/');
        const char* end = slash != nullptr ? slash : path.end;
        const substring component(p, end);
        p = slash != nullptr ? slash + 1 : path.end;
        if (component.empty() || component == substring(".")) {
            continue;
        }
        if (component == substring("..")) {
            // A ".." with nothing left before it is dropped, so an absolute path stays at the root.
            if (components > 0) {
                --components;
                // Removing the only component goes back to root and not to the last slash, which
                // in "/a" is the root's own. From "/a/b" the cut is at the second slash and leaves
                // "/a".
                const char* last = components == 0 ? nullptr : buffer.view().rfind('/');
                buffer.resize(last != nullptr ? static_cast<size_t>(last - buffer.data()) : root);
            }
            continue;
        }
        if (components > 0) {
            buffer.push_back('/');
        }
        buffer.append(component);
        ++components;
    }
    // With no component left, "/a/../" stays "/" and gets no second slash.
    if (trailing_slash && components > 0) {
        buffer.push_back('/');
    }
    return buffer.view();
}

// "/a/b" joined with "../c" gives "/a/b/../c" and then "/a/c". An empty base adds no slash, so the
// result stays relative.
std::string path_join(substring base, substring relative) {
    inline_buffer buffer;
    if (!relative.empty() && relative[0] == '/') {
        return path_normalise_dots(relative, buffer).to_string();
    }
    std::string joined = base.to_string();
    if (!joined.empty() && joined.back() != '/') {
        joined += '/';
    }
    joined += relative.view();
    return path_normalise_dots(joined, buffer).to_string();
}

// The '/' test after the prefix keeps "/ab" from counting as below "/a". The base is expected
// without a trailing slash: with "/a/", the path "/a/b" comes back unchanged.
substring path_relative_to(substring base, substring path) {
    if (base.empty() || path.length() <= base.length() || !path.starts_with(base) ||
        path[base.length()] != '/') {
        return path;
    }
    return substring(path.begin + base.length() + 1, path.end);
}
