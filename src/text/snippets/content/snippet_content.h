// The snippet content language: literal text with numbered fields, placeholders, variables and
// regex transforms. Content parses into a node tree, repeated fields share one placeholder, and
// expansion with a set of variables gives the text and the place of every field occurrence.
#pragma once

#include "core/text/unicode.h"
#include "text/snippets/regex/regex_transforms.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct snippet_node {
    static constexpr int32_t text_kind = 0;
    static constexpr int32_t field_kind = 1;

    int32_t kind = text_kind;
    // The literal text of a text node; the field number or variable name of a field node.
    std::u32string name;
    std::u32string regex;
    std::u32string format;
    std::u32string options;
    // The enclosing field node; null at the top level.
    snippet_node* parent = nullptr;
    std::unique_ptr<snippet_node> placeholder;
    std::unique_ptr<snippet_node> next;
    // Set by parsing on the first occurrence of a numbered field whose placeholder the others share.
    bool shares_placeholder = false;

    snippet_node() = default;
    snippet_node(const snippet_node&) = delete;
    snippet_node& operator=(const snippet_node&) = delete;
    // Frees the following nodes one by one, so long lists do not nest destructor calls.
    ~snippet_node();
};

// Copies the node, its placeholder list and the nodes that follow it; the copy has no parent.
std::unique_ptr<snippet_node> copy_snippet_nodes(const snippet_node& node);

enum snippet_parse_error : int32_t {
    snippet_parse_ok = 0,
    snippet_empty_key = 1,
    snippet_missing_brace = 2,
    snippet_malformed_regex = 4,
};
// "Empty key", "Missing brace", "Malformed regex"; empty for success.
const char* snippet_parse_message(snippet_parse_error error);

// Fills root (a text node whose next chain holds the rest). On success placeholders are shared.
snippet_parse_error parse_snippet(u32_range content, snippet_node& root);

// Ordered by code-point value.
using snippet_variables = std::map<std::u32string, std::u32string>;

// An occurrence whose text is a transform of its field's text; the four are indices into marks.
struct field_mirror {
    uint32_t source_start = 0;
    uint32_t source_end = 0;
    uint32_t target_start = 0;
    uint32_t target_end = 0;
    snippet_transform transform;
};

// One tab stop: every occurrence is a (start mark, end mark) pair; all are selected together.
struct snippet_field {
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    std::vector<field_mirror> mirrors;
};

struct snippet_expansion {
    std::u32string text;
    std::vector<int64_t> marks;
    // In tab order; the last one is field 0, explicit or implied.
    std::vector<snippet_field> fields;

    uint32_t push_mark() {
        marks.push_back(int64_t(text.size()));
        return uint32_t(marks.size() - 1);
    }
};

// Appends the expansion of content; false (nothing appended) when the content does not parse.
bool expand_snippet_content(u32_range content, const snippet_variables& variables,
                            snippet_expansion& expansion);
// The text expanded with the variables, UTF-8 in and out; the empty text when it does not parse.
std::string expand_variables(const std::string& text, const std::map<std::string, std::string>& variables);
// The input through the node's transform; unchanged when the node has none or it does not compile.
std::u32string apply_transform(const snippet_node& node, const std::u32string& input);
