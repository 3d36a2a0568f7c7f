// Commit messages decoded by their encoding header.
#include "ostrel/content/commit_message_text.h"

#include "core/text/character_encoding.h"
#include "core/text/inline_buffer.h"
#include "core/text/named_encoding.h"
#include "core/text/utf8_repair.h"
#include "ostrel/attributes/attribute_file.h"

namespace ostrel {

namespace {

bool names_utf8(substring name) {
    // A commit without an encoding header has an empty name here and is taken as UTF-8.
    if (name.empty())
        return true;
    const character_encoding known = encoding_from_alias(name);
    return known == encoding_utf8 || known == encoding_utf8_with_bom || name.equals_nocase(substring("utf8"));
}

// The message converted from its named encoding; false when no converter takes it.
bool decode_named(const commit& parsed, std::string& out) {
    const character_encoding known = encoding_from_alias(parsed.encoding);
    if (known != encoding_undefined && known != encoding_hexadecimal) {
        inline_buffer buffer;
        if (decode_to_utf8(parsed.message, known, buffer)) {
            // The buffer reaches out only after a complete decode, so a failed try adds nothing
            // before the conversion by name below.
            out.append(buffer.data(), buffer.size());
            return true;
        }
    }
    return decode_named_to_utf8(parsed.message, parsed.encoding, out);
}

} // namespace

bool commit_message_is_text(const commit& parsed) {
    return names_utf8(parsed.encoding) && is_valid_utf8(parsed.message);
}

std::string commit_message_text(const commit& parsed) {
    std::string text;
    if (commit_message_is_text(parsed))
        return parsed.message.to_string();
    // Text that claims to be UTF-8 but is malformed skips decoding and goes straight to the
    // repair.
    if (!names_utf8(parsed.encoding) && decode_named(parsed, text))
        return text;
    append_utf8_repaired(parsed.message, text);
    return text;
}

substring commit_subject_text(const commit& parsed, std::string& scratch) {
    // Only the first line is checked: a history loads every commit's subject.
    if (names_utf8(parsed.encoding)) {
        const substring line = first_line(parsed.message);
        // A bad byte further down the message does not matter here: the subject is still returned
        // as a view, without a copy.
        if (is_valid_utf8(line))
            return line;
        // The repair appends, so text left from an earlier commit must go first. Reusing scratch
        // also ends any view returned from it before.
        scratch.clear();
        append_utf8_repaired(line, scratch);
        return substring(scratch);
    }
    // The whole message is decoded before it is split, because line ends can be found reliably
    // only in the decoded text.
    scratch = commit_message_text(parsed);
    return first_line(substring(scratch));
}

} // namespace ostrel
