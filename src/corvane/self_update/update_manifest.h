// The file list of a signed update manifest, and which of its names may become paths.
#pragma once

#include "core/json/json_value.h"
#include "core/text/substring.h"

#include <cstdint>
#include <string>
#include <vector>

struct manifest_file {
    std::string name;
    std::uint32_t len = 0;
    std::string sha;
    std::uint32_t flags = 0;
};

// File flag: verified, but not written to the update folder.
inline constexpr std::uint32_t manifest_flag_not_written = 2;

// The object's member of that name; null when absent or when the value is not an object.
const value* manifest_member(const value& object, const char* key);

// The elements of "files" in order; missing or mistyped members read as empty or 0.
std::vector<manifest_file> read_manifest_files(const value& manifest);

// A name stays below the folder it is joined to: relative, without "." or ".." parts, empty
// parts, backslashes or NUL bytes.
bool manifest_name_is_safe(substring name);
