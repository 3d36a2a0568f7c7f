// Update packages ("PACK"): named files in one byte block, built in memory, looked up, patched
// with bsdiff, verified against a manifest and written out.
#pragma once

#include "corvane/self_update/update_manifest.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint32_t pack_magic = 0x4B434150; // "PACK"
inline constexpr std::size_t pack_header_size = 12;
inline constexpr std::size_t pack_entry_size = 128;
inline constexpr std::size_t pack_name_limit = 115;
// Entry kind of an attribute record; file lookups skip every kind with this bit.
inline constexpr std::uint32_t pack_kind_attribute = 4;

struct pack_attribute {
    std::string key; // without its ending NUL
    std::string value;
};

// One package under construction; empty until the first add. Its buffer's capacity is a power of
// two from 32 KiB up.
class pack_builder {
public:
    // False, changing nothing, for a name over 115 bytes or a package that would reach 4 GiB.
    bool add_file(std::string_view name, const void* bytes, std::size_t size, std::uint32_t kind);
    // One attribute entry per pair, their records back to back at the end of the data area.
    bool add_attributes(std::string_view name, const std::vector<pack_attribute>& pairs);

    std::string_view bytes() const { return {buffer_.data(), size_}; }
    std::size_t capacity() const { return buffer_.size(); }
    void clear() { size_ = 0; }

private:
    // Moves the table up by size bytes, copies the data to where it began and returns that offset.
    bool insert_data(const void* bytes, std::size_t size, std::uint32_t& offset);
    void append_entry(std::uint32_t offset, std::uint32_t size, std::uint32_t kind, std::string_view name);
    bool reserve(std::size_t total);

    std::vector<char> buffer_;
    std::size_t size_ = 0;
};

struct pack_file {
    const char* data;
    std::uint32_t size;
    std::uint32_t kind;
};

// The first file entry (kind without the attribute bit) of that name, in table order.
std::optional<pack_file> pack_find_file(std::string_view package, std::string_view name);
// Appends the pairs of the name's attribute entries, a later pair replacing an earlier one of the
// same key; records that do not fit their entry are skipped. True when the list is not empty.
bool pack_collect_attributes(std::string_view package, std::string_view name,
                             std::vector<pack_attribute>& list);
// The header, the table and every entry's data lie within the bytes.
bool pack_is_valid(std::string_view package);
// SHA-256 (lower-case hexadecimal) of every file entry's name followed by its data's digest.
std::string local_package_identity(std::string_view package);

// Reads the patch stream of one file.
class bsdiff_stream {
public:
    explicit bsdiff_stream(std::string_view bytes) : bytes_(bytes) {}
    // Copies the next n bytes; false, reading nothing, when n is negative or more than is left.
    bool read(std::int64_t n, char* out);

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

// 0 when the control, diff and extra blocks produced exactly new_size bytes; -1 when the stream
// ended early or asked for a length that is negative or out of bounds.
int apply_bsdiff_patch(const char* old_bytes, std::int64_t old_size, char* new_bytes, std::int64_t new_size,
                       bsdiff_stream& stream);

// Assembles out from the local files that are intact and the patch's entries for the others.
bool apply_patch_package(const std::vector<manifest_file>& files, std::string_view local,
                         std::string_view patch, pack_builder& out);
// Every listed file is in the package with its length, digest and flags.
bool verify_package_files(const std::vector<manifest_file>& files, std::string_view package);
// Verifies and writes every listed file under the absolute folder, creating folders as needed;
// files flagged "not written" only get their folders. Names that would leave the folder fail.
bool write_package_files(const std::vector<manifest_file>& files, std::string_view package,
                         const std::string& folder);
