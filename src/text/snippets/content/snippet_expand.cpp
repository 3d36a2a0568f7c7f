// Expanding a snippet node tree with variables into text, marks and fields.
#include "text/snippets/content/snippet_content.h"

#include "core/base/log.h"
#include "text/snippets/content/snippet_fields.h"

#include <optional>
#include <stdexcept>

namespace {

// Expands parsed snippet content in two passes. The first walks the node tree, appends text and
// marks to the expansion, and collects the occurrences of each numbered field in a map by key. The
// second turns that map into fields in key order and ties each transformed occurrence to its
// field's first plain region, which may come later in the text than the transform. Regions and
// mirrors hold indices into marks, not text offsets. Plain variable expansion runs the same passes
// and keeps only the text.
struct field_entry {
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    std::vector<field_mirror> mirrors;
};
using field_map = std::map<int32_t, field_entry>;

// Gives nothing, after logging, when a std::runtime_error is thrown; other exceptions pass
// through.
std::optional<snippet_transform> compile_node_transform(const snippet_node& node) {
    try {
        snippet_transform transform;
        transform.regex = compile_transform_regex(u32_range(node.regex), u32_range(node.options));
        transform.format = convert_format_conditionals(u32_range(node.format));
        transform.flags = transform_replace_flags(u32_range(node.options));
        return transform;
    } catch (const std::runtime_error& error) {
        log_stream() << "regex error: " << error.what();
        return std::nullopt;
    }
}

// Files an occurrence as a region when it has no regex, otherwise as a mirror. start and end are
// marks already pushed.
void record_region(const snippet_node& node, int32_t key, uint32_t start, uint32_t end, field_map& fields) {
    if (node.regex.empty()) {
        fields[key].regions.emplace_back(start, end);
        return;
    }
    // A transform that does not compile leaves no trace, not even an empty tab stop.
    std::optional<snippet_transform> transform = compile_node_transform(node);
    if (!transform)
        return;
    // The source marks hold the key until the field's first plain region is known.
    fields[key].mirrors.push_back(
        field_mirror{uint32_t(key), uint32_t(key), start, end, std::move(*transform)});
}

// Siblings are walked in a loop; only placeholders recurse.
void expand_nodes(const snippet_node* node, const snippet_variables& variables, snippet_expansion& out,
                  field_map& fields) {
    for (; node; node = node->next.get()) {
        if (node->kind == snippet_node::text_kind) {
            out.text += node->name;
            continue;
        }
        // Variables come before field numbers: if one is named "1", field 1 becomes plain text
        // with no marks or tab stop.
        auto variable = variables.find(node->name);
        if (variable != variables.end()) {
            out.text += apply_transform(*node, variable->second);
            continue;
        }
        const bool numbered = is_field_number(node->name);
        const int32_t key = numbered ? field_key(node->name) : 0;
        if (node->placeholder && numbered && !node->regex.empty()) {
            // The transform needs the whole placeholder text first, and it may change its length,
            // so marks set inside would no longer fit. Fields nested in the placeholder are
            // therefore dropped and only their text goes in.
            snippet_expansion inner;
            field_map dropped;
            expand_nodes(node->placeholder.get(), variables, inner, dropped);
            const uint32_t start = out.push_mark();
            out.text += apply_transform(*node, inner.text);
            const uint32_t end = out.push_mark();
            record_region(*node, key, start, end, fields);
        } else if (node->placeholder) {
            // The start mark precedes the nested ones. In an empty expansion, field 1 holding "a"
            // and then field 2 holding "b" gives marks 0, 1, 2, 2, with regions (0, 3) for field 1
            // and (1, 2) for field 2.
            const uint32_t start = numbered ? out.push_mark() : 0;
            expand_nodes(node->placeholder.get(), variables, out, fields);
            if (numbered)
                record_region(*node, key, start, out.push_mark(), fields);
        } else if (numbered) {
            // With no text of its own, the occurrence starts and ends at the same mark.
            const uint32_t mark = out.push_mark();
            record_region(*node, key, mark, mark, fields);
        } else {
            // An unset variable counts as empty text, from which a transform can still produce
            // output.
            out.text += apply_transform(*node, std::u32string());
        }
    }
}

} // namespace

std::u32string apply_transform(const snippet_node& node, const std::u32string& input) {
    if (node.regex.empty())
        return input;
    // Covers the replacement as well as the compilation: a runtime error in either gives the input
    // back.
    try {
        const utf32_regex regex = compile_transform_regex(u32_range(node.regex), u32_range(node.options));
        const std::u32string format = convert_format_conditionals(u32_range(node.format));
        return utf32_regex::replace(u32_range(input), regex, u32_range(format),
                                    transform_replace_flags(u32_range(node.options)));
    } catch (const std::runtime_error& error) {
        log_stream() << "regex error: " << error.what();
        return input;
    }
}

bool expand_snippet_content(u32_range content, const snippet_variables& variables,
                            snippet_expansion& expansion) {
    snippet_node root;
    // Parsing comes first so that a failure leaves the expansion untouched.
    if (parse_snippet(content, root) != snippet_parse_ok)
        return false;
    field_map fields;
    expand_nodes(&root, variables, expansion, fields);
    for (auto& [key, entry] : fields) {
        snippet_field field;
        // Copied, not moved: the loop below still reads entry.regions to tell the two kinds of
        // field apart.
        field.regions = entry.regions;
        for (field_mirror& mirror : entry.mirrors) {
            if (entry.regions.empty()) {
                // A field written only as transforms is still a tab stop, at its transformed text.
                field.regions.emplace_back(mirror.target_start, mirror.target_end);
                continue;
            }
            // Replaces the key held here so far. Field 1 with a plain region (0, 1) and a
            // transform at marks 2 and 3 goes from source (1, 1) to source (0, 1).
            mirror.source_start = entry.regions.front().first;
            mirror.source_end = entry.regions.front().second;
            field.mirrors.push_back(std::move(mirror));
        }
        expansion.fields.push_back(std::move(field));
    }
    if (!fields.contains(final_field_key)) {
        // The implied last stop is an empty region at the end of the whole text, so even empty
        // content yields one field.
        const uint32_t mark = expansion.push_mark();
        snippet_field final_field;
        final_field.regions.emplace_back(mark, mark);
        expansion.fields.push_back(std::move(final_field));
    }
    return true;
}

std::string expand_variables(const std::string& text, const std::map<std::string, std::string>& variables) {
    // The search below is only a filter: "NAME" also passes for a text that uses "NAMES", and the
    // exact lookup in expand_nodes decides. An empty name would be found in any text, hence its
    // own test.
    snippet_variables converted;
    // Only variables the text names are converted: a context can carry large values (a commit's
    // whole message) that most texts never use, and commands expand their arguments often.
    for (const auto& [name, value] : variables)
        if (!name.empty() && text.find(name) != std::string::npos)
            converted.emplace(utf8_to_utf32(substring(name.data(), name.size())),
                              utf8_to_utf32(substring(value.data(), value.size())));
    const std::u32string content = utf8_to_utf32(substring(text.data(), text.size()));
    snippet_expansion expansion;
    if (!expand_snippet_content(u32_range(content), converted, expansion))
        return {};
    // Marks and fields are discarded, so a tab stop leaves just its placeholder text.
    return utf32_to_utf8(u32_range(expansion.text));
}
