// Recognising large-file pointer texts.
#include "corvane/operations/reads/lfs_pointer.h"

namespace {

// Tests a text from the cheapest check to the dearest, giving an empty view at the first failure
// and otherwise a view into the caller's own buffer, which must outlive it.
constexpr size_t max_pointer_size = 1024;
constexpr size_t oid_length = 64;

// The current format, the earlier git-media one and the first publication under the hawser name.
constexpr const char* version_lines[] = {
    "version https://git-lfs.github.com/spec/v1",
    "version http://git-media.io/v/2",
    "version https://hawser.github.com/spec/v1",
};

bool is_lower_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

substring lfs_pointer_oid(substring text) {
    if (text.length() > max_pointer_size || !text.starts_with("version"))
        return substring();
    bool known = false;
    for (const char* line : version_lines)
        known = known || text.starts_with(line);
    if (!known)
        return substring();
    const char* found = text.find("oid sha256:");
    if (!found)
        return substring();
    // Steps over the 11 characters of the key; the length test must precede the loop, which reads
    // 64 characters unconditionally: with 63 left, the result is empty.
    const char* begin = found + 11;
    if (static_cast<size_t>(text.end - begin) < oid_length)
        return substring();
    for (const char* c = begin; c < begin + oid_length; ++c)
        if (!is_lower_hex(*c))
            return substring();
    return substring(begin, begin + oid_length);
}
