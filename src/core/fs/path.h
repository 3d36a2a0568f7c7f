// Paths in the program's internal form, the conversions of Windows path forms, the path
// utilities (split, join, normalise) and the home and program directories.
//
// On Linux the internal form of a path is the POSIX path itself and files are opened with it as
// it is. The Windows forms (drive letters written /C/..., network paths /?server/share/...,
// backslashes, UTF-16) survive as pure text conversions for data that carries such paths.
#pragma once

#include "core/text/substring.h"

#include <cstddef>
#include <string>

class inline_buffer;

// Windows path text to the internal form: a drive path C:\x becomes /C/x, a network path
// \\server\share becomes /?server/share, backslashes become '/', and a leading '~' stands for the
// home directory.
void normalise_native_path(std::string& path);
std::string from_native_path(substring path);
std::string from_native_wide_path(const std::u16string& path);
// The internal form back to Windows text: /C/x becomes C:\x, /?server/share \\server\share.
// The prefix rewrite alone (the character after a leading '/' is taken as the drive letter).
void to_native_prefix_in_place(char* path, size_t length);
void to_native_prefix_in_place(char16_t* path, size_t length);
// The prefix rewrite, then every '/' becomes '\'.
void to_native_path_in_place(char* path, size_t length);
void to_native_wide_path_in_place(char16_t* path, size_t length);
std::string to_native_path(substring path);
// Empty for malformed UTF-8.
std::u16string to_native_wide_path(substring path);
// The prefix rewrite only: /C/x becomes C:/x.
std::string to_drive_path(const std::string& path);

// HOME, else the user database's home directory; without a trailing '/'. Empty when neither
// gives one. Computed once.
const std::string& home_directory();
// The same, computed afresh from the environment.
std::string home_directory_from_environment();
// The running program's file (from /proc/self/exe); empty when it cannot be read.
std::string executable_path();
// The folder of executable_path().
std::string executable_directory();
// Linux has no short file names: the path as it is.
std::string long_path(substring path);
// Resolves one level of symbolic link (see resolve_real_path).
std::string real_path(const std::string& path);
// Creates the directory (one level) when it is not one; otherwise empties it when asked.
void ensure_directory(const std::string& path, bool empty_it);

// Views into the path. A trailing '/' is ignored; the extension follows the file name's last
// '.' unless that dot starts the name.
struct path_parts {
    substring directory;
    substring file_name;
    substring stem;
    substring extension;
};
path_parts split_path(substring path);
substring path_directory(substring path);
substring path_file_name(substring path);
substring path_stem(substring path);
substring path_extension(substring path);
// The extension replaced, or '.' and the extension appended when there is none; empty when the
// path has no file name.
std::string path_replace_extension(substring path, substring extension);
// "." and ".." components resolved, doubled '/' collapsed, a trailing '/' kept. An absolute
// path stays absolute: ".." above the root stays at the root. Returns a view of buffer.
substring path_normalise_dots(substring path, inline_buffer& buffer);
// relative alone when it starts with '/', else base '/' relative; then normalised.
std::string path_join(substring base, substring relative);
// The part of path after base and a '/'; path unchanged when it is not below base.
substring path_relative_to(substring base, substring path);
