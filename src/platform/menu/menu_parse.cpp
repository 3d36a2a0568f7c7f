/*
 * Reads menu trees from parsed JSON and renders captions with their access-key marker. Loading
 * walks the top-level array and parses each entry recursively, dropping those that are not objects
 * or are meant for another platform, along with their children. Strings are copied into the
 * caller's arena, so the resulting tree needs that arena but not the JSON value.
 */
#include "platform/menu/menu_parse.h"

#include "core/base/log.h"
#include "core/json/json_value.h"
#include "core/memory/memory_arena.h"
#include "core/system/platform_name.h"
#include "core/text/inline_buffer.h"

#include <cstring>
#include <string_view>

namespace {

// "Linux" keeps, "!Linux" drops, another name drops, another negated name keeps.
bool platform_keeps(const std::string& rule) {
    if (rule == platform_name)
        return true;
    if (!rule.empty() && rule[0] == '!')
        return std::string_view(rule).substr(1) != platform_name;
    return false;
}

const value* member(const value::object& members, const char* key) {
    auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
}

// Missing, non-string and empty values alike give null, so a caption keeps its default "" and an
// empty mnemonic counts as none.
const char* non_empty_copy(const value* text, memory_arena& arena) {
    if (!text || !text->is_string() || text->string_value().empty())
        return nullptr;
    return arena.copy_c_str(substring(text->string_value()));
}

} // namespace

bool parse_menu_item(const value& entry, memory_arena& arena, menu_item_t& item) {
    // Clears what the caller's item held before, also when the entry is then rejected.
    item = menu_item_t{};
    if (!entry.is_object())
        return false;
    const value::object& members = entry.members();
    const value* platform = member(members, "platform");
    // A platform that is not a string does not filter: the entry is kept.
    if (platform && platform->is_string() && !platform_keeps(platform->string_value()))
        return false;
    if (const char* caption = non_empty_copy(member(members, "caption"), arena))
        item.caption = caption;
    item.mnemonic = non_empty_copy(member(members, "mnemonic"), arena);
    const value* command = member(members, "command");
    const value* args = member(members, "args");
    inline_buffer text;
    if (command && command->is_string())
        text.append(substring(command->string_value()));
    if (args) {
        text.append(substring(" "));
        args->write_json(text);
    }
    // With nothing to store, command keeps its default "", which update_menu_items takes as an
    // entry not to query.
    if (text.size() > 0)
        item.command = arena.copy_c_str(text.view());
    const value* checkbox = member(members, "checkbox");
    if (checkbox && checkbox->is_boolean())
        item.checkbox = checkbox->boolean_value();
    const value* children = member(members, "children");
    if (children && children->is_array()) {
        item.children.reserve(children->elements().size());
        for (const value& child : children->elements()) {
            // The child is parsed in place and popped again if rejected, so the accepted ones keep
            // their order without gaps.
            item.children.emplace_back();
            if (!parse_menu_item(child, arena, item.children.back()))
                item.children.pop_back();
        }
    }
    return true;
}

menu_item_t load_menu(const value& merged, memory_arena& arena) {
    menu_item_t root;
    if (!merged.is_array())
        return root;
    root.children.reserve(merged.elements().size());
    for (const value& entry : merged.elements()) {
        root.children.emplace_back();
        if (!parse_menu_item(entry, arena, root.children.back()))
            root.children.pop_back();
    }
    return root;
}

// The match is case-sensitive and may span several characters: "Save & Exit" with mnemonic "E"
// passes over the small e and becomes "Save && &Exit".
std::string menu_caption_text(const char* caption, const char* mnemonic) {
    const std::string_view text(caption ? caption : "");
    const std::string_view key(mnemonic ? mnemonic : "");
    std::string out;
    out.reserve(text.size() + 2);
    // An empty mnemonic counts as already found, so it gets neither a marker nor a warning.
    bool matched = key.empty();
    for (size_t i = 0; i < text.size(); ++i) {
        if (!matched && text.compare(i, key.size(), key) == 0) {
            out += '&';
            matched = true;
        }
        if (text[i] == '&')
            out += '&';
        out += text[i];
    }
    if (!matched && !text.empty()) {
        log_stream() << "warning: mnemonic " << key << " not found in menu caption " << text;
    }
    return out;
}
