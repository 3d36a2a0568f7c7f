// Parsing snippet content into a node tree and sharing the placeholders of repeated fields.
#include "text/snippets/content/snippet_content.h"

#include "text/snippets/content/snippet_fields.h"

#include <map>

namespace {

// Turns snippet text into a tree of text and field nodes in one pass, then gives repeated numbered
// fields the placeholder of the first one that defines it. Siblings hang on next, and a field's
// default content hangs on placeholder with parent pointing back to the field. parse_snippet adds
// nodes at the tail and uses parent both to close placeholders and to detect unclosed ones.
// Sharing runs after a successful parse, in two passes: collect must finish copying the lists
// before share starts replacing them.
enum class state {
    text,
    escape,
    dollar,
    variable,
    number,
    braced_name,
    regex,
    regex_escape,
    format,
    format_escape,
    options,
};

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}
bool is_letter(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_';
}

// Node must be the tail of its list, since assigning next destroys whatever followed it. The
// caller passes the parent, so siblings in a placeholder all point to the field that holds them.
snippet_node* link_next(snippet_node* node, snippet_node* parent, int32_t kind) {
    node->next = std::make_unique<snippet_node>();
    node->next->parent = parent;
    node->next->kind = kind;
    return node->next.get();
}

// The list starts with an empty node that receives the text up to the first field. Replacing an
// existing placeholder would free it.
snippet_node* open_placeholder(snippet_node* field) {
    field->placeholder = std::make_unique<snippet_node>();
    field->placeholder->parent = field;
    return field->placeholder.get();
}

// Sharing copies placeholders into other nodes; a field nested in a placeholder of its own number
// keeps its own (copying into it would never end), and past this many copied nodes sharing stops
// (chains of fields whose placeholders name each other grow exponentially).
constexpr size_t share_budget = 100000;

struct sharing {
    // Copies of the recorded lists, taken before sharing changes the tree: sharing frees the
    // placeholders it replaces, and a recorded list may lie inside one of them.
    std::map<std::u32string, std::unique_ptr<snippet_node>> recorded;
    // Running total of nodes copied by share, nested ones included. It is tested before a copy is
    // made, so the last copy may carry it past the budget.
    size_t copied = 0;

    void collect(snippet_node* node) {
        for (; node; node = node->next.get()) {
            // The first field in document order wins, an outer field being seen before those in
            // its placeholder. Fields with a regex are passed over as a source but can still
            // receive a copy in share.
            if (node->kind == snippet_node::field_kind && is_field_number(node->name) &&
                node->regex.empty() && node->placeholder && !recorded.contains(node->name)) {
                recorded.emplace(node->name, copy_snippet_nodes(*node->placeholder));
                // Marks the source so that share leaves its placeholder in place.
                // copy_snippet_nodes does not carry this flag over, so copies of a source remain
                // open to replacement.
                node->shares_placeholder = true;
            }
            collect(node->placeholder.get());
        }
    }

    // Climbs the parent links, so these must be right before share descends into a fresh copy. For
    // "${1:a$1}" the inner field finds the outer one and stays without a placeholder.
    static bool inside_same_field(const snippet_node* node) {
        for (const snippet_node* p = node->parent; p; p = p->parent)
            if (p->name == node->name && p->kind == snippet_node::field_kind)
                return true;
        return false;
    }

    static size_t count(const snippet_node* node) {
        size_t n = 0;
        for (; node; node = node->next.get())
            n += 1 + count(node->placeholder.get());
        return n;
    }

    // Sets the link on the top list alone; deeper lists already point to their own fields.
    static void set_parents(snippet_node* list, snippet_node* parent) {
        for (snippet_node* n = list; n; n = n->next.get())
            n->parent = parent;
    }

    void share(snippet_node* node) {
        for (; node; node = node->next.get()) {
            if (node->kind == snippet_node::field_kind && is_field_number(node->name)) {
                auto found = recorded.find(node->name);
                // A field's own default gives way to the recorded one: in "${1:a}${1:b}" the
                // second field ends up with "a".
                if (found != recorded.end() && !node->shares_placeholder && !inside_same_field(node) &&
                    copied < share_budget) {
                    copied += count(found->second.get());
                    node->placeholder = copy_snippet_nodes(*found->second);
                    set_parents(node->placeholder.get(), node);
                }
            }
            // Descends into the copy just made as well, so fields inside it get their placeholders
            // too. The same-number test ends this descent, as each further level needs a number
            // not yet among its ancestors.
            share(node->placeholder.get());
        }
    }
};

} // namespace

// Unlinks the siblings one by one, because the default destructor would recurse once per sibling
// and a long list could exhaust the stack. Each node has lost its next by the time it is deleted.
// Nested placeholders still recurse, by nesting depth.
snippet_node::~snippet_node() {
    std::unique_ptr<snippet_node> rest = std::move(next);
    while (rest)
        rest = std::move(rest->next);
}

// Copies the node with the siblings after it and all their placeholders. Parents inside the copy
// are set here, but the top list's parents are left for the caller to set, as share does.
std::unique_ptr<snippet_node> copy_snippet_nodes(const snippet_node& node) {
    auto head = std::make_unique<snippet_node>();
    snippet_node* out = head.get();
    for (const snippet_node* in = &node; in; in = in->next.get()) {
        if (in != &node) {
            out->next = std::make_unique<snippet_node>();
            out = out->next.get();
        }
        out->kind = in->kind;
        out->name = in->name;
        out->regex = in->regex;
        out->format = in->format;
        out->options = in->options;
        if (in->placeholder) {
            out->placeholder = copy_snippet_nodes(*in->placeholder);
            sharing::set_parents(out->placeholder.get(), out);
        }
    }
    return head;
}

const char* snippet_parse_message(snippet_parse_error error) {
    switch (error) {
    case snippet_empty_key:
        return "Empty key";
    case snippet_missing_brace:
        return "Missing brace";
    case snippet_malformed_regex:
        return "Malformed regex";
    case snippet_parse_ok:
        return "";
    }
    return "";
}

// Root is the first text node and is appended to, so it should come in empty and without a parent.
// "a$1b" gives text "a", field "1" and text "b". On an error the nodes built so far stay under
// root and no sharing takes place.
snippet_parse_error parse_snippet(u32_range content, snippet_node& root) {
    snippet_node* current = &root;
    state s = state::text;
    for (const char32_t* p = content.begin; p != content.end;) {
        const char32_t c = *p;
        bool consumed = true;
        switch (s) {
        case state::text:
            // Outside a placeholder a closing brace is plain text. Inside one it ends the field,
            // and the text after it continues as the field's sibling, one level up.
            if (c == U'}' && current->parent) {
                snippet_node* field = current->parent;
                current = link_next(field, field->parent, snippet_node::text_kind);
            } else if (c == U'\\') {
                s = state::escape;
            } else if (c == U'$') {
                current = link_next(current, current->parent, snippet_node::field_kind);
                s = state::dollar;
            } else {
                current->name.push_back(c);
            }
            break;
        case state::escape:
            // A backslash before a character with no special meaning is kept: "\n" stays two
            // characters, while "\$" becomes "$".
            if (c != U'\\' && c != U'{' && c != U'}' && c != U'$')
                current->name.push_back(U'\\');
            current->name.push_back(c);
            s = state::text;
            break;
        case state::dollar:
            if (c == U'{') {
                s = state::braced_name;
            } else if (is_digit(c)) {
                current->name.push_back(c);
                s = state::number;
            } else if (is_letter(c)) {
                current->name.push_back(c);
                s = state::variable;
            } else {
                return snippet_empty_key;
            }
            break;
        case state::variable:
        case state::number:
            // Names that begin with a letter may go on with digits, but numbers take digits alone:
            // "$a1" is the field "a1", while "$1a" is field "1" followed by the text "a".
            if (is_digit(c) || (s == state::variable && is_letter(c))) {
                current->name.push_back(c);
            } else {
                current = link_next(current, current->parent, snippet_node::text_kind);
                s = state::text;
                // The character that ended the name is read again as text, since it may be
                // special. In "${1:$2}" the brace first ends field 2 and then, on the second
                // reading, closes field 1.
                consumed = false;
            }
            break;
        case state::braced_name:
            if (c == U'/' || c == U'}' || c == U':') {
                if (current->name.empty())
                    return snippet_empty_key;
                if (c == U'/') {
                    s = state::regex;
                } else if (c == U'}') {
                    current = link_next(current, current->parent, snippet_node::text_kind);
                    s = state::text;
                } else {
                    current = open_placeholder(current);
                    s = state::text;
                }
            } else {
                current->name.push_back(c);
            }
            break;
        case state::regex:
            if (c == U'/') {
                s = state::format;
            } else {
                // The backslash is stored along with the character it escapes, so "\/" does not
                // end the regex and reaches the regex compiler as written. The format part works
                // the same way.
                current->regex.push_back(c);
                if (c == U'\\')
                    s = state::regex_escape;
            }
            break;
        case state::regex_escape:
            current->regex.push_back(c);
            s = state::regex;
            break;
        case state::format:
            if (c == U'/') {
                s = state::options;
            } else {
                current->format.push_back(c);
                if (c == U'\\')
                    s = state::format_escape;
            }
            break;
        case state::format_escape:
            current->format.push_back(c);
            s = state::format;
            break;
        case state::options:
            if (c == U'}') {
                current = link_next(current, current->parent, snippet_node::text_kind);
                s = state::text;
            } else if (c == U':') {
                current = open_placeholder(current);
                s = state::text;
            } else {
                current->options.push_back(c);
            }
            break;
        }
        if (consumed)
            ++p;
    }
    // The content ran out. A field cut off in its regex, format or options is reported ahead of a
    // missing brace, even inside an open placeholder.
    switch (s) {
    case state::regex:
    case state::regex_escape:
    case state::format:
    case state::format_escape:
    case state::options:
        return snippet_malformed_regex;
    case state::dollar:
        return snippet_empty_key;
    case state::escape:
        // A lone backslash at the very end has nothing to escape and stays as text.
        current->name.push_back(U'\\');
        break;
    case state::text:
    case state::variable:
    case state::number:
    case state::braced_name:
        break;
    }
    // A parent here means that a placeholder was opened and not closed, as in "${1:abc".
    if (current->parent)
        return snippet_missing_brace;
    sharing shared;
    shared.collect(&root);
    shared.share(&root);
    return snippet_parse_ok;
}
