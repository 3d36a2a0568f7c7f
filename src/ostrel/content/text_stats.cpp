// Byte statistics of texts and the CR/CRLF decisions of diffs and of working-file hashing.
#include "ostrel/content/text_stats.h"

#include "ostrel/objects/object_store.h"

#include <cstring>

namespace ostrel {

namespace {

bool is_nonprintable(unsigned char c) {
    if (c == 0x7F)
        return true;
    if (c >= 0x20)
        return false;
    // Backspace, tab, form feed and escape are common in text files and count as printable.
    return c != 0x08 && c != 0x09 && c != 0x0C && c != 0x1B;
}

bool is_automatic(newline_normalisation n) {
    return n == newline_normalisation::text_auto || n == newline_normalisation::autocrlf_true ||
           n == newline_normalisation::autocrlf_input;
}

// Every CR is part of a CRLF, there is no NUL, and at most one byte in 128 is non-printable.
bool looks_like_crlf_text(const text_stats& s) {
    return !s.has_nul && s.cr_count == s.crlf_count && s.text_count / 128 >= s.nonprintable_count;
}

// The counts git's line-ending conversion decides by. Unlike text_stats they cover the whole
// text, and line ends count as neither printable nor non-printable.
struct conversion_stats {
    uint64_t lone_cr_count = 0;
    uint64_t crlf_count = 0;
    uint64_t printable_count = 0;
    uint64_t nonprintable_count = 0;
    bool has_nul = false;
};

conversion_stats gather_conversion_stats(substring text) {
    conversion_stats stats;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.begin);
    const uint64_t length = text.length();
    for (uint64_t i = 0; i < length; ++i) {
        const unsigned char c = bytes[i];
        if (c == '\r') {
            if (i + 1 < length && bytes[i + 1] == '\n') {
                ++stats.crlf_count;
                ++i;
            } else {
                ++stats.lone_cr_count;
            }
        } else if (c == '\n') {
            continue;
        } else if (c == 0) {
            stats.has_nul = true;
            ++stats.nonprintable_count;
        } else if (is_nonprintable(c)) {
            ++stats.nonprintable_count;
        } else {
            ++stats.printable_count;
        }
    }
    if (length > 0 && bytes[length - 1] == 0x1A)
        --stats.nonprintable_count;
    return stats;
}

bool is_binary_for_conversion(const conversion_stats& s) {
    return s.lone_cr_count > 0 || s.has_nul || (s.printable_count >> 7) < s.nonprintable_count;
}

} // namespace

text_stats gather_text_stats(const char* bytes, uint64_t length) {
    text_stats stats;
    bool cr_pending = false;
    uint64_t i = 0;
    for (; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            ++stats.lf_count;
            if (cr_pending)
                ++stats.crlf_count;
            cr_pending = false;
        } else if (c == '\r') {
            ++stats.cr_count;
            cr_pending = true;
        } else if (c == 0) {
            stats.has_nul = true;
            break;
        } else if (cr_pending) {
            break;
        } else if (is_nonprintable(c)) {
            ++stats.nonprintable_count;
        }
    }
    if (i == length && length > 0 && bytes[length - 1] == 0x1A)
        --stats.nonprintable_count;
    stats.text_count = length - stats.nonprintable_count;
    return stats;
}

bool should_strip_cr(const text_stats& first, const text_stats& second, newline_normalisation normalisation) {
    if (second.cr_count == 0)
        return false;
    if (is_automatic(normalisation))
        return first.cr_count == 0 && looks_like_crlf_text(second);
    if (normalisation == newline_normalisation::text_set)
        return first.cr_count == 0;
    return false;
}

bool crlf_decision_reads_index(newline_normalisation normalisation) {
    return is_automatic(normalisation);
}

bool should_normalise_crlf(substring working_text, newline_normalisation normalisation,
                           std::optional<substring> index_blob) {
    if (normalisation == newline_normalisation::text_set)
        return true;
    if (!is_automatic(normalisation))
        return false;
    if (is_binary_for_conversion(gather_conversion_stats(working_text)))
        return false;
    // Once the index holds the file with CRLF line ends, they are left alone; a blob with a CR
    // that git takes for binary does not count.
    if (!index_blob || !std::memchr(index_blob->begin, '\r', index_blob->length()))
        return true;
    const conversion_stats blob = gather_conversion_stats(*index_blob);
    return is_binary_for_conversion(blob) || blob.crlf_count == 0;
}

bool should_normalise_crlf(substring working_text, newline_normalisation normalisation,
                           const object_id& index_blob, object_store& store, object_cache* cache) {
    if (!crlf_decision_reads_index(normalisation) || object_id_is_zero(index_blob))
        return should_normalise_crlf(working_text, normalisation, std::nullopt);
    const result<object_data> found =
        read_object_of_type(store, index_blob, object_type::blob, cache, size_limit::object);
    if (!found.ok())
        return should_normalise_crlf(working_text, normalisation, std::nullopt);
    return should_normalise_crlf(working_text, normalisation, found.value().content->bytes());
}

} // namespace ostrel
