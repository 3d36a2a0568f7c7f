/*
 * Condenses a prepared listing into two 64-bit hashes and compares it entry by entry with a
 * directory of the mirror. Both walk the entries in stored order, so listing and mirror must be
 * sorted by the same name order for equal contents to match.
 */
#include "ui/resources/catalogue/catalogue_listing.h"

#include "core/memory/hash.h"
#include "ui/resources/catalogue/catalogue_directory.h"

namespace {

// The hash of the previous entry is the seed of this one, so the result depends on the order of
// entries. Flags and link targets are not hashed.
uint64_t hash_entry(const listing_entry& entry, uint64_t seed) {
    uint64_t h = mx3_hash(entry.name.data(), entry.name.size(), seed);
    const int64_t words[3] = {entry.info.size, entry.info.last_write_time, entry.info.creation_time};
    return mx3_hash_words(words, sizeof words, h);
}

} // namespace

void catalogue_listing::fingerprint(uint64_t out[2]) const {
    out[0] = 0;
    out[1] = 0;
    if (directories.empty() && files.empty())
        return;
    const uint64_t seeds[2] = {7, 0x10efabd7};
    for (int k = 0; k < 2; ++k) {
        uint64_t h = seeds[k];
        for (const listing_entry& entry : files)
            h = hash_entry(entry, h);
        for (const listing_entry& entry : directories)
            h = hash_entry(entry, h);
        out[k] = h;
    }
}

bool catalogue_listing::repeats(const catalogue_directory& directory) const {
    // Equal counts are checked first because the loops below index both sides with the same
    // position.
    if (directory.subdirectories.size() != directories.size() || directory.files.size() != files.size())
        return false;
    for (size_t i = 0; i < directories.size(); ++i) {
        const catalogue_directory& child = *directory.subdirectories[i];
        if (!(child.name() == substring(directories[i].name)) ||
            child.creation_time != directories[i].info.creation_time)
            return false;
    }
    for (size_t i = 0; i < files.size(); ++i) {
        const catalogue_file& file = *directory.files[i];
        if (!(file.name == substring(files[i].name)) || file.size != files[i].info.size ||
            file.last_write_time != files[i].info.last_write_time)
            return false;
    }
    return true;
}
