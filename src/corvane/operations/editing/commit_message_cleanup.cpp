// Commit message cleanup: comment character, mode and the line filter.
#include "corvane/operations/editing/commit_message_cleanup.h"

#include "core/text/inline_buffer.h"
#include "ostrel/config/config.h"

namespace {

// Copies a message line by line, leaving out those that begin with the comment character. The
// cleanup mode is settled first, since the character matters only when comments are stripped; it
// then comes from the configuration or, for "auto", from the reference text. The overload without
// a reference passes an empty one, so "auto" means '#' there.
constexpr char default_comment_char = '#';

bool starts_a_line(substring text, char c) {
    if (!text.empty() && text[0] == c)
        return true;
    // The first line has no line feed before it, hence the separate test above.
    const char needle[2] = {'\n', c};
    return text.find(substring(needle, 2)) != nullptr;
}

char auto_comment_char(substring reference) {
    if (reference.empty())
        return default_comment_char;
    // Order is preference: a reference with a line starting "#12" gives ';'. If all ten candidates
    // start lines, '#' is used anyway.
    for (char candidate : {'#', ';', '@', '!', '$', '%', '^', '&', '|', ':'})
        if (!starts_a_line(reference, candidate))
            return candidate;
    return default_comment_char;
}

// git's other cleanup modes ("verbatim", "whitespace", "scissors") all keep comment lines here.
bool strips_comments(const ostrel::config* config) {
    ostrel::config_value mode;
    if (!config || !config->get_value("commit.cleanup", mode))
        return true;
    return mode.value.empty() || mode.value == "strip" || mode.value == "default";
}

char commit_comment_char(substring reference, const ostrel::config* config) {
    ostrel::config_value value;
    if (!config || !config->get_value("core.commentchar", value))
        return default_comment_char;
    if (substring(value.value).equals_nocase("auto"))
        return auto_comment_char(reference);
    // A value of several bytes is not used as a prefix; '#' applies instead.
    return value.value.size() == 1 ? value.value[0] : default_comment_char;
}

} // namespace

std::string cleanup_commit_message(substring message, substring reference, const ostrel::config* config) {
    const bool strip = strips_comments(config);
    const char comment = strip ? commit_comment_char(reference, config) : default_comment_char;
    inline_buffer cleaned;
    cleaned.reserve(message.size());
    const char* line = message.begin;
    while (line < message.end) {
        const char* feed = substring(line, message.end).find_char('\n');
        const char* next = feed ? feed + 1 : message.end;
        // Only the very first byte counts, so an indented "  # note" stays. Each line carries its
        // own line feed, so a dropped line leaves no blank one behind.
        if (!strip || *line != comment)
            cleaned.append(substring(line, next));
        line = next;
    }
    return cleaned.str();
}

std::string cleanup_commit_message(substring message, const ostrel::config* config) {
    return cleanup_commit_message(message, substring(), config);
}
