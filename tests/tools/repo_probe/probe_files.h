// Small file helpers for repo_probe subcommands that read plain files.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace repo_probe {

// Reads a whole file; on failure prints why on standard error and returns false.
inline bool read_whole_file(const char* path, std::string& content) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        std::fprintf(stderr, "cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    content.clear();
    char buffer[65536];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, n);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    if (!ok)
        std::fprintf(stderr, "cannot read %s\n", path);
    return ok;
}

} // namespace repo_probe
