// Fuzz target: the input split into a pack index and a pack file, every id the index lists read
// with and without a cache, and the rest run as delta instructions against a fixed base.
#include "fuzz/memory_file_system.h"
#include "ostrel/objects/delta.h"
#include "ostrel/objects/object_cache.h"
#include "ostrel/objects/pack.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    // Deltas straight away, so that the applier is fuzzed even when the files are nonsense.
    static const uint8_t base[64] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<uint8_t> out(data[0] * 4u);
    ostrel::apply_delta(out.data(), out.size(), data + 1, size - 1, base, sizeof base);

    // An index of 1072 bytes plus 28 per id, with a valid header, and a pack from the rest.
    const size_t count = data[1] % 8;
    const size_t index_size = 1072 + 28 * count + 8;
    std::string index(index_size, '\0');
    const uint8_t magic[8] = {0xFF, 0x74, 0x4F, 0x63, 0, 0, 0, 2};
    std::memcpy(index.data(), magic, 8);
    size_t used = 2;
    const size_t body = std::min(size - used, index_size - 1032);
    std::memcpy(index.data() + 1032, data + used, body);
    used += body;
    for (int b = 0; b < 256; ++b) {
        const uint32_t n = b >= 128 ? static_cast<uint32_t>(count) : 0;
        index[8 + 4 * b + 3] = static_cast<char>(n);
    }
    std::string pack = std::string("PACK\0\0\0\2\0\0\0\0", 12) +
                       std::string(reinterpret_cast<const char*>(data + used), size - used) +
                       std::string(20, '\0');

    fuzz::memory_file_system index_fs(index);
    fuzz::memory_file_system pack_fs(pack);
    auto opened_index = ostrel::open_pack_index(index_fs, "/x.idx");
    auto opened_pack = ostrel::open_pack(pack_fs, "/x.pack");
    if (!opened_index.ok() || !opened_pack.ok())
        return 0;
    ostrel::object_cache cache;
    for (size_t i = 0; i < opened_index.value().count; ++i) {
        ostrel::object_id id;
        std::memcpy(id.bytes.data(), opened_index.value().ids + 20 * i, 20);
        auto plain = ostrel::find_object_with_cache(id, opened_index.value(), opened_pack.value(), 1,
                                                    ostrel::size_limit::automatic_diff, nullptr);
        auto cached = ostrel::find_object_with_cache(id, opened_index.value(), opened_pack.value(), 1,
                                                     ostrel::size_limit::automatic_diff, &cache);
        (void)plain;
        (void)cached;
    }
    return 0;
}
