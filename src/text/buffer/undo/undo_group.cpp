// Merging a command into an undo group: typed characters join into one text, a repeated command
// counts once more.
#include "text/buffer/undo/undo_group.h"

#include "core/json/json_reader.h"
#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"

namespace {

bool typing(std::string_view text) {
    return text.starts_with("insert ") || text.starts_with("overwrite ");
}

// The "characters" member of a typing command's arguments; false when there is none.
bool typed_characters(std::string_view arguments, std::string& out) {
    const json_parse_result parsed = parse_json(substring(arguments.data(), arguments.size()));
    if (!parsed || !parsed.document.is_object())
        return false;
    const auto& members = parsed.document.members();
    auto found = members.find("characters");
    if (found == members.end() || !found->second.is_string())
        return false;
    out = found->second.string_value();
    return true;
}

} // namespace

void split_command(std::string_view text, std::string_view& name, std::string_view& arguments) {
    const size_t space = text.find(' ');
    name = text.substr(0, space);
    arguments = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
}

bool undo_group::try_merge(undo_group& group, std::string_view text, int32_t increment, int64_t now,
                           command_table& commands) {
    if (now - group.time > merge_window_ms)
        return false;
    const std::string_view own = group.command ? std::string_view(*group.command) : std::string_view();
    if (typing(own) && typing(text)) {
        std::string_view own_name, own_arguments, name, arguments;
        split_command(own, own_name, own_arguments);
        split_command(text, name, arguments);
        std::string had, added;
        if (own_name != name || !typed_characters(own_arguments, had) || !typed_characters(arguments, added))
            return false;
        // A space or a line feed starts a new group unless the group already ends with one.
        if (added == " " && !had.ends_with(' '))
            return false;
        if (added == "\n" && !had.ends_with('\n'))
            return false;
        // The JSON writer escapes every control character, so the text always reads back.
        inline_buffer merged;
        merged.append(substring(name.data(), name.size()));
        merged.append(" {\"characters\": ");
        write_json_string(had + added, merged);
        merged.append("}");
        group.command = &*commands.emplace(merged.str()).first;
        return true;
    }
    if (!own.empty() && own == text) {
        group.repeat_count += increment;
        return true;
    }
    return false;
}
