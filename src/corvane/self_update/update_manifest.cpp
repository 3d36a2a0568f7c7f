// Reading a manifest's file list.
#include "corvane/self_update/update_manifest.h"

#include <cmath>

// Reads a manifest's "files" array into manifest_file records and tells which names may be joined
// to a folder. Reading does not judge: odd members become empty or 0 and names are taken as they
// are, so a caller must pass a name through manifest_name_is_safe before making a path of it.
const value* manifest_member(const value& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    const auto found = object.members().find(key);
    return found == object.members().end() ? nullptr : &found->second;
}

namespace {

std::uint32_t read_u32(const value& object, const char* key) {
    const value* v = manifest_member(object, key);
    if (!v)
        return 0;
    if (v->is_integer())
        return static_cast<std::uint32_t>(v->integer_value());
    // The range is tested first because casting a floating value outside it is undefined. 12.9
    // gives 12, while -1.0 and 4294967296.0 give 0.
    if (v->is_floating() && std::isfinite(v->floating_value()) && v->floating_value() >= 0 &&
        v->floating_value() < 4294967296.0)
        return static_cast<std::uint32_t>(v->floating_value());
    return 0;
}

std::string read_string(const value& object, const char* key) {
    const value* v = manifest_member(object, key);
    return v && v->is_string() ? v->string_value() : std::string();
}

} // namespace

std::vector<manifest_file> read_manifest_files(const value& manifest) {
    std::vector<manifest_file> files;
    if (!manifest.is_object())
        return files;
    const value* list = manifest_member(manifest, "files");
    if (!list || !list->is_array())
        return files;
    for (const value& element : list->elements()) {
        // An element that is not an object still adds a blank record, so the list keeps the
        // array's length and order. Its empty name is refused by manifest_name_is_safe.
        manifest_file file;
        if (element.is_object()) {
            file.name = read_string(element, "name");
            file.len = read_u32(element, "len");
            file.sha = read_string(element, "sha");
            file.flags = read_u32(element, "flags");
        }
        files.push_back(std::move(file));
    }
    return files;
}

bool manifest_name_is_safe(substring name) {
    if (name.size() == 0 || name[0] == '/')
        return false;
    std::size_t part_start = 0;
    // Runs one step past the last character so that the final part is checked too. In "a/../b" the
    // slash at 4 closes the part from 2, "..", which fails; "a/" fails on its empty last part.
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size()) {
            const char c = name[i];
            if (c == '\\' || c == '\0')
                return false;
            if (c != '/')
                continue;
        }
        const substring part(name.data() + part_start, i - part_start);
        if (part.size() == 0 || part == substring(".") || part == substring(".."))
            return false;
        part_start = i + 1;
    }
    return true;
}
