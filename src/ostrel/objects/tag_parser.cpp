// Tag parsing: one-line header values, then the message.
#include "ostrel/objects/tag_parser.h"

#include "ostrel/objects/object_header_lines.h"

namespace ostrel {

// Sorts header values by key until the reader has no more lines, then takes the rest as the
// message; other keys are ignored. A refused type or a failed reader returns a fresh
// annotated_tag, so fields already filled do not reach the caller.
annotated_tag parse_tag(substring content) {
    annotated_tag result;
    header_line_reader reader(content, false);
    bool have_tagger = false;
    header_line line;
    while (reader.next(line)) {
        if (line.key == substring("object")) {
            result.target = object_id_from_hex(line.value.begin, line.value.end);
        } else if (line.key == substring("type")) {
            if (line.value == substring("commit"))
                result.target_type = object_type::commit;
            else if (line.value == substring("tag"))
                result.target_type = object_type::tag;
            else
                return annotated_tag{};
        } else if (line.key == substring("tag")) {
            result.name = line.value;
        } else if (line.key == substring("tagger")) {
            // The flag, not the value, marks the first line, so an empty first tagger still wins
            // over a later one.
            if (!have_tagger)
                result.tagger = line.value;
            have_tagger = true;
        }
    }
    if (reader.failed())
        return annotated_tag{};
    substring message = reader.rest();
    while (!message.empty() && message.end[-1] == '\n')
        --message.end;
    result.message = message;
    result.valid = true;
    return result;
}

} // namespace ostrel
