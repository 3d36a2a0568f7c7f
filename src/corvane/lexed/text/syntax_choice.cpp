// Which syntax a file is lexed with: by its name, else by its first line, else plain text.
#include "corvane/lexed/environment/lexing_environment.h"
#include "corvane/lexed/text/lex_lines.h"

#include "core/text/line_endings.h"
#include "core/text/utf32_decode.h"

#include <algorithm>

namespace {

// Picks a syntax path in steps, each tried only when the one before found nothing, and loads the
// syntax under that path. The file name is asked first, so the bytes are decoded only for names
// that settle nothing, and then no more than this many of them.
constexpr size_t first_line_probe_bytes = 1024;

} // namespace

std::string syntax_path_for_file(substring path, substring bytes, const lexing_environment& environment) {
    std::string found = environment.syntax_for_file_name(path);
    if (!found.empty())
        return found;
    const substring probe(bytes.begin, std::min(bytes.length(), first_line_probe_bytes));
    std::vector<char32_t> text(probe.length() + 2);
    character_encoding encoding = encoding_undefined;
    const char* in = probe.begin;
    char32_t* out = text.data();
    decode_first_block(encoding, encoding_windows_1252, false, in, probe.end, out, text.data() + text.size(),
                       true);
    // Line ends are made uniform in place, so the search below needs to look for a line feed only.
    int32_t state = line_ending_state_none;
    char32_t* end = normalise_line_endings(text.data(), out, state);
    const char32_t* first = text.data();
    // Leading blank lines are skipped: the pattern is tried on the first line with content.
    // Without a line feed after it, the rest of the probe counts as that line.
    while (first < end && *first == U'\n')
        ++first;
    found =
        environment.syntax_for_first_line(first, std::find(first, static_cast<const char32_t*>(end), U'\n'));
    return found.empty() ? std::string(plain_text_syntax_path) : found;
}

SP<Syntax> load_syntax_for_file(substring path, substring bytes, lexing_environment& environment) {
    return environment.get_syntax(syntax_path_for_file(path, bytes, environment));
}
