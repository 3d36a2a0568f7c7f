// Line-ending statistics of a text and the decisions built on them: whether CRs are stripped
// before a diff, and whether a working file's CRLF line ends are normalised before hashing.
#pragma once

#include "core/text/substring.h"
#include "ostrel/attributes/attribute_values.h"

#include <cstdint>
#include <optional>

namespace ostrel {

class object_cache;
class object_store;
struct object_id;

struct text_stats {
    uint64_t lf_count = 0;
    uint64_t cr_count = 0;
    uint64_t crlf_count = 0; // LF bytes that directly follow a CR
    uint64_t nonprintable_count = 0;
    uint64_t text_count = 0; // the text's length minus nonprintable_count
    bool has_nul = false;
};

// The scan stops at a NUL byte or at the first byte after a lone CR; text_count is always taken
// from the full length. A final Ctrl-Z (an end-of-file mark) is not counted as non-printable.
text_stats gather_text_stats(const char* bytes, uint64_t length);
inline text_stats gather_text_stats(substring text) {
    return gather_text_stats(text.begin, text.length());
}

// Whether every CR of the second text is deleted before it is compared with the first.
bool should_strip_cr(const text_stats& first, const text_stats& second, newline_normalisation normalisation);

// Whether a working file's CRLF line ends become LF before it is hashed and compared with the
// index, as git decides when it adds the file. `text` always normalises. The automatic kinds
// (text_auto, autocrlf_true, autocrlf_input) leave a text alone that git takes for binary (a NUL,
// a CR not followed by LF, or more than one non-printable byte per 128 printable ones, line ends
// counting as neither), and a path whose index blob is a text with CRLF line ends. index_blob is
// the index version's content, or nullopt when the path has none or it could not be read, which
// does not stop the normalisation.
bool should_normalise_crlf(substring working_text, newline_normalisation normalisation,
                           std::optional<substring> index_blob);

// The same, reading the index blob from the store (under the object size limit) only when the
// normalisation needs it; the zero id is a path without an index entry. `cache` belongs to the
// calling thread and may be null.
bool should_normalise_crlf(substring working_text, newline_normalisation normalisation,
                           const object_id& index_blob, object_store& store, object_cache* cache);

// Whether should_normalise_crlf needs the index blob for this normalisation, so that callers read
// it only then.
bool crlf_decision_reads_index(newline_normalisation normalisation);

} // namespace ostrel
