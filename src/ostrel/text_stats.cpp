// Byte statistics of texts and the CR/CRLF decisions of diffs and of working-file hashing.
#include "ostrel/text_stats.h"

#include "ostrel/object_store.h"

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
    if (!is_automatic(normalisation) || !index_blob)
        return false;
    // Once the index holds a CR, the file's line ends are left alone.
    if (index_blob->length() && std::memchr(index_blob->begin, '\r', index_blob->length()))
        return false;
    return looks_like_crlf_text(gather_text_stats(working_text));
}

bool should_normalise_crlf(substring working_text, newline_normalisation normalisation,
                           const object_id& index_blob, object_store& store, object_cache* cache) {
    if (!crlf_decision_reads_index(normalisation))
        return should_normalise_crlf(working_text, normalisation, std::nullopt);
    const result<object_data> found = store.find_object(index_blob, cache, size_limit::object);
    if (!found.ok() || !found.value().content)
        return false;
    return should_normalise_crlf(working_text, normalisation, found.value().content->bytes());
}

} // namespace ostrel
