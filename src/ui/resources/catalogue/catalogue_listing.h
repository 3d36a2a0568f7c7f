// One directory's listing as a catalogue scan prepares it on an I/O worker: filtered, sorted by the
// name order, link targets resolved.
#pragma once

#include "core/fs/file.h"

#include <cstdint>
#include <string>
#include <vector>

class catalogue_directory;

struct listing_entry {
    std::string name;
    file_info info;
    // The resolved target of a linked directory.
    std::string target;
};

struct catalogue_listing {
    std::vector<listing_entry> directories;
    std::vector<listing_entry> files;
    // The folder was not there to list (on a case-sensitive disk: renamed to another spelling).
    bool missing = false;

    // Zero for an empty listing; otherwise names, sizes and times hashed under two seeds.
    void fingerprint(uint64_t out[2]) const;
    // Whether the directory holds what this listing holds: the same subdirectory names and
    // creation times, and the same file names, sizes and modification times, in order.
    bool repeats(const catalogue_directory& directory) const;
};
