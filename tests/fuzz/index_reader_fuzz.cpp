// Fuzz target: any bytes as an index file, through the header checks, every entry decoder and
// the path tables; lookups of every loaded name must find it.
#include "fuzz/memory_file_system.h"
#include "ostrel/index/index.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::memory_file_system fs(std::string(reinterpret_cast<const char*>(data), size));
    // Random bytes almost never carry a right checksum: without the check the decoders get them.
    auto file = ostrel::open_index(fs, "/repo/.git", false);
    if (!file.ok())
        return 0;
    std::vector<ostrel::unmerged_file> unmerged;
    ostrel::index_table table;
    auto loaded = ostrel::load_index_entries(file.value(), &unmerged, table);
    (void)loaded;
    for (const ostrel::index_entry* entry : table.by_name.slots) {
        if (!entry)
            continue;
        if (!table.find(entry->name_view()) || !table.find_folded(entry->name_view()))
            std::abort();
    }
    for (const ostrel::unmerged_file& conflict : unmerged)
        if (ostrel::unmerged_status(conflict).size() != 3)
            std::abort();
    return 0;
}
