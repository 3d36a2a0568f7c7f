// Reading the "shallow" file.
#include "ostrel/objects/shallow_commits.h"

#include "core/base/log.h"
#include "core/codec/hex_digit.h"

#include <algorithm>

namespace ostrel {

namespace {

// Turns lines of hexadecimal ids into a set, then uses that set while commits are parsed.
// parse_shallow_file cuts the text at line feeds, keeps what is_object_id_text accepts and wraps
// the ids in a shallow_commits; parse_stored_commit looks each commit's id up there.
bool is_object_id_text(substring line) {
    return line.length() == 2 * object_id_size && std::all_of(line.begin, line.end, [](char c) {
               return hex_digit_value(static_cast<unsigned char>(c)) >= 0;
           });
}

} // namespace

SP<const shallow_commits> parse_shallow_file(substring text) {
    object_id_set ids;
    while (!text.empty()) {
        const char* line_end = text.find_char('\n');
        substring line(text.begin, line_end ? line_end : text.end);
        // A last line without a line feed is read too; the text then becomes empty and ends the
        // loop.
        text.begin = line_end ? line_end + 1 : text.end;
        if (!line.empty() && line.end[-1] == '\r')
            --line.end;
        // Blank lines, including a lone "\r\n", are skipped without logging.
        if (line.empty())
            continue;
        if (!is_object_id_text(line)) {
            log_stream() << "shallow file: not an object id: " << line.to_string();
            continue;
        }
        ids.insert(object_id_from_hex(line.begin, line.end));
    }
    return make_sp<shallow_commits>(std::move(ids));
}

commit parse_stored_commit(const shallow_commits* boundary, const object_id& id, substring content) {
    commit parsed = parse_commit(content);
    if (boundary && parsed.valid && boundary->contains(id))
        parsed.clear_parents();
    return parsed;
}

} // namespace ostrel
