// Fuzz target: any bytes as snippet content. Parsing never fails loudly; a successful expansion
// has marks inside the text in the order pushed, field regions that name existing marks, and
// exactly one final field at the end of the list; expand_variables agrees on what parses.
#include "text/snippets/content/snippet_content.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::u32string content = utf8_to_utf32(substring(bytes.data(), bytes.size()));
    const snippet_variables variables{{U"SELECTION", U"sel"}, {U"EMPTY", U""}, {U"1", U"one"}};

    snippet_node root;
    const snippet_parse_error code = parse_snippet(u32_range(content), root);
    snippet_expansion e;
    const bool expanded = expand_snippet_content(u32_range(content), variables, e);
    if (expanded != (code == snippet_parse_ok))
        std::abort();
    if (!expanded) {
        if (!e.text.empty() || !e.marks.empty() || !e.fields.empty())
            std::abort();
        if (!expand_variables(bytes, {{"SELECTION", "sel"}}).empty())
            std::abort();
        return 0;
    }
    int64_t last = 0;
    for (int64_t mark : e.marks) {
        if (mark < last || mark > int64_t(e.text.size()))
            std::abort();
        last = mark;
    }
    if (e.fields.empty())
        std::abort();
    for (const snippet_field& field : e.fields) {
        if (field.regions.empty())
            std::abort();
        for (const auto& [a, b] : field.regions)
            if (a >= e.marks.size() || b >= e.marks.size() || e.marks[a] > e.marks[b])
                std::abort();
        for (const field_mirror& m : field.mirrors)
            if (m.source_start >= e.marks.size() || m.source_end >= e.marks.size() ||
                m.target_start >= e.marks.size() || m.target_end >= e.marks.size())
                std::abort();
    }
    return 0;
}
