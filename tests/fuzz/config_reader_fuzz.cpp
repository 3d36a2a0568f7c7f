// Fuzz target: any bytes as a git config file (which the in-memory file system also serves for
// every include), loaded and queried.
#include "fuzz/memory_file_system.h"
#include "ostrel/config/config.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::memory_file_system fs(std::string(reinterpret_cast<const char*>(data), size));
    const auto loaded = ostrel::config::load_single_file(fs, "/home/u/repo/.git", "/home/u/repo/.git/config");
    if (!loaded.ok()) {
        if (!loaded.error().is(error_kind::malformed))
            std::abort();
        return 0;
    }
    const SP<ostrel::config>& settings = loaded.value();
    uint32_t visited = 0;
    settings->for_each_entry([&](const ostrel::config_entry& entry) {
        ++visited;
        std::string value;
        if (!settings->get_string_copy(entry.key, &value))
            std::abort();
        bool flag = false;
        (void)settings->get_bool(entry.key, flag);
    });
    if (visited != settings->size())
        std::abort();
    return 0;
}
