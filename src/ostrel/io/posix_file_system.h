// The engine's file system over POSIX calls, and its two kinds of memory region.
#pragma once

#include "ostrel/io/file_system.h"

namespace ostrel {

// Stateless: one object may be shared by any number of threads.
class posix_file_system final : public file_system {
public:
    void list_files(substring root, substring sub, std::vector<dir_entry>& files,
                    std::vector<substring>& directories, memory_arena& arena) override;
    void list_directory(const substring& root, const substring& sub, bool precompose_unicode,
                        std::vector<dir_entry>& entries, memory_arena& arena) override;
    bool is_directory(substring path) override;
    bool stat(const char* path, uint64_t length, file_stat& out) override;
    result<mem_region_ptr> read_file(substring path, bool follow_symlinks, read_mode mode,
                                     size_limit limit) override;
    bool lists_concurrently() const override { return true; }
};

// A heap copy: the header and the bytes in one allocation.
class inline_mem_region final : public mem_region {
public:
    // Null when the memory cannot be had.
    static std::unique_ptr<inline_mem_region> create(uint64_t size);
    static void operator delete(void* block) { ::operator delete(block); }

    const uint8_t* data() const override { return reinterpret_cast<const uint8_t*>(this + 1); }
    uint8_t* mutable_data() { return reinterpret_cast<uint8_t*>(this + 1); }
    uint64_t size() const override { return size_; }

private:
    explicit inline_mem_region(uint64_t size) : size_(size) {}
    uint64_t size_;
};

// A read-only mapping of a whole file. Mapped files are only those that git replaces by
// rename (the index, packs): a file truncated in place under a mapping would fault on access.
class posix_mmap_region final : public mem_region {
public:
    posix_mmap_region(void* base, uint64_t size) : base_(base), size_(size) {}
    ~posix_mmap_region() override;
    const uint8_t* data() const override { return static_cast<const uint8_t*>(base_); }
    uint64_t size() const override { return size_; }
    void drop_resident_pages() const override;
    void drop_resident_pages(uint64_t begin, uint64_t end) const override;

private:
    void* base_;
    uint64_t size_;
};

} // namespace ostrel
