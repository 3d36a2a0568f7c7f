// Property-list XML through rapidxml into plist values.
#include "text/syntax/values/plist_reader.h"

#include "text/syntax/errors/parse_exception.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using xml_node = rapidxml::xml_node<char>;

bool is_text_node(const xml_node* node) {
    return node->type() == rapidxml::node_data || node->type() == rapidxml::node_cdata;
}

// rapidxml descends one call level per element level; a text nested deeper than the plist limit
// allows is refused before rapidxml sees it. Over-counting only refuses texts that the conversion
// would refuse anyway.
constexpr int element_depth_limit = plist_max_depth + 4;

bool is_xml_space(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

bool is_element_name_char(char c) {
    return c && !is_xml_space(c) && c != '/' && c != '>' && c != '?';
}

bool is_attribute_name_char(char c) {
    return is_element_name_char(c) && c != '<' && c != '=' && c != '!';
}

const char* skip_spaces(const char* at) {
    while (is_xml_space(*at))
        ++at;
    return at;
}

// Past the marker, or nullptr when the text ends first (rapidxml stops there with an error).
const char* skip_past(const char* at, const char* marker) {
    const char* found = std::strstr(at, marker);
    return found ? found + std::strlen(marker) : nullptr;
}

// A document type's internal subset may hold '>' and anything tag-like between its brackets.
const char* skip_doctype(const char* at) {
    while (*at && *at != '>') {
        if (*at++ != '[')
            continue;
        for (int depth = 1; depth > 0; ++at) {
            if (!*at)
                return nullptr;
            depth += *at == '[' ? 1 : *at == ']' ? -1 : 0;
        }
    }
    return *at ? at + 1 : nullptr;
}

// The end of a start tag's attributes, at its '>' or "/>"; nullptr where rapidxml refuses the tag.
const char* skip_attributes(const char* at) {
    for (at = skip_spaces(at); is_attribute_name_char(*at); at = skip_spaces(at)) {
        while (is_attribute_name_char(*at))
            ++at;
        at = skip_spaces(at);
        if (*at != '=')
            return nullptr;
        at = skip_spaces(at + 1);
        const char quote = *at;
        if (quote != '"' && quote != '\'')
            return nullptr;
        at = std::strchr(at + 1, quote);
        if (!at)
            return nullptr;
        ++at;
    }
    return at;
}

// Follows the markup the way rapidxml reads it with its default flags: what it skips (declarations,
// processing instructions, comments, CDATA, a document type with its internal subset) is skipped
// here too, so nothing hidden in them can be taken for a closing tag. Where rapidxml would stop
// with an error, so does the count: rapidxml never reaches the levels after it.
bool nesting_within_limit(const char* text) {
    int depth = 0;
    const char* at = text;
    while (at && (at = std::strchr(at, '<'))) {
        if (at[1] == '?') {
            at = skip_past(at + 2, "?>");
        } else if (std::strncmp(at, "<!--", 4) == 0) {
            at = skip_past(at + 4, "-->");
        } else if (std::strncmp(at, "<![CDATA[", 9) == 0) {
            at = skip_past(at + 9, "]]>");
        } else if (std::strncmp(at, "<!DOCTYPE", 9) == 0 && is_xml_space(at[9])) {
            at = skip_doctype(at + 10);
        } else if (at[1] == '!') {
            at = skip_past(at + 2, ">");
        } else if (at[1] == '/') {
            if (depth == 0)
                return true;
            --depth;
            at = skip_past(at + 2, ">");
        } else {
            const char* name_end = at + 1;
            while (is_element_name_char(*name_end))
                ++name_end;
            if (name_end == at + 1)
                return true;
            at = skip_attributes(name_end);
            if (!at)
                return true;
            if (at[0] == '/' && at[1] == '>') {
                at += 2;
            } else if (at[0] == '>') {
                if (++depth > element_depth_limit)
                    return false;
                ++at;
            } else {
                return true;
            }
        }
    }
    return true;
}

bool element_named(const xml_node* node, const char* name) {
    return node->type() == rapidxml::node_element && std::strcmp(node->name(), name) == 0;
}

substring arena_copy(plist_document& document, const char* text) {
    if (!text || !*text)
        return substring("", size_t{0});
    return document.arena.copy(substring(text));
}

} // namespace

size_t count_byte(const char* begin, const char* end, char byte) {
    size_t n = 0;
    for (const char* p = begin; p < end; ++p)
        n += *p == byte;
    return n;
}

const char* xml_element_text(const xml_node* element, plist_document& document) {
    const xml_node* first = element->first_node();
    if (!first)
        return nullptr;
    // Text split by CDATA sections reads as one text.
    std::string joined;
    int pieces = 0;
    for (const xml_node* child = first; child; child = child->next_sibling()) {
        if (!is_text_node(child))
            continue;
        joined.append(child->value(), child->value_size());
        ++pieces;
    }
    if (pieces > 1)
        return document.arena.copy_c_str(joined);
    const char* text = first->value();
    if ((!text || !*text) && first->first_node())
        text = first->first_node()->value();
    return text ? text : "";
}

void plist_from_xml(const xml_node* element, plist_value& out, plist_document& document, int depth) {
    if (depth >= plist_max_depth)
        throw ParseException("nesting too deep");
    const char* name = element->type() == rapidxml::node_element ? element->name() : "";
    if (std::strcmp(name, "dict") == 0) {
        out.payload = plist_dict{};
        auto& dict = std::get<plist_dict>(out.payload);
        for (const xml_node* key = element->first_node(); key;) {
            if (!element_named(key, "key"))
                throw ParseException("Expected element key");
            const xml_node* member = key->next_sibling();
            if (!member)
                throw ParseException("Expected value");
            const char* key_text = xml_element_text(key, document);
            if (!key_text)
                throw ParseException("Empty key");
            const interned_name* interned = document.names.intern(substring(key_text));
            bool added = false;
            plist_value& slot = dict.insert(interned, added);
            if (!added)
                throw ParseException(std::string("Duplicate key: [") + key_text + "]");
            plist_from_xml(member, slot, document, depth + 1);
            key = member->next_sibling();
        }
        return;
    }
    if (std::strcmp(name, "array") == 0) {
        out.payload = std::vector<plist_value>{};
        auto& elements = std::get<std::vector<plist_value>>(out.payload);
        size_t count = 0;
        for (const xml_node* child = element->first_node(); child; child = child->next_sibling())
            ++count;
        elements.reserve(count);
        for (const xml_node* child = element->first_node(); child; child = child->next_sibling()) {
            elements.emplace_back();
            plist_from_xml(child, elements.back(), document, depth + 1);
        }
        return;
    }
    if (std::strcmp(name, "string") == 0) {
        out.payload = arena_copy(document, xml_element_text(element, document));
        return;
    }
    if (std::strcmp(name, "integer") == 0) {
        const char* text = xml_element_text(element, document);
        out.payload = static_cast<int32_t>(text ? std::strtol(text, nullptr, 10) : 0);
        return;
    }
    if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        out.payload = name[0] == 't';
        return;
    }
    throw ParseException(std::string("Unrecognised plist element ") + name);
}

void parse_plist_xml(substring path, char* text, plist_value& out, plist_document& document) {
    if (!nesting_within_limit(text))
        throw ParseException("nesting too deep");
    rapidxml::xml_document<char> xml;
    try {
        xml.parse<rapidxml::parse_default>(text);
    } catch (const rapidxml::parse_error& error) {
        std::string message =
            std::string("Error parsing plist xml: ") + error.what() + " in file " + path.to_string();
        if (const char* where = error.where<char>())
            message += " on line: " + std::to_string(1 + count_byte(text, where, '\n'));
        throw ParseException(message);
    }
    const xml_node* root = xml.first_node();
    if (!root || !root->first_node())
        throw ParseException("Bad XML");
    plist_from_xml(root->first_node(), out, document, 0);
}
