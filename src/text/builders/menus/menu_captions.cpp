// Expanding the variables of menu captions.
#include "text/builders/menus/menu_captions.h"

#include <cstring>
#include <optional>
#include <string>

#include "core/memory/memory_arena.h"
#include "core/text/unicode.h"
#include "platform/menu/menu_item.h"
#include "text/snippets/content/snippet_content.h"

namespace {

// None when the caption does not parse, so that the caller can keep it rather than blank it.
std::optional<std::string> expand_caption(const char* caption, const snippet_variables& variables) {
    const std::u32string content = utf8_to_utf32(substring(caption));
    snippet_expansion expansion;
    if (!expand_snippet_content(u32_range(content), variables, expansion))
        return std::nullopt;
    return utf32_to_utf8(u32_range(expansion.text));
}

void expand_item(const snippet_variables& variables, menu_item_t& item, memory_arena& arena) {
    // An empty command counts as none. With branch set to "main", the caption "On $branch" becomes
    // "On main"; a caption without "$" skips the conversion altogether.
    if ((!item.command || !*item.command) && item.caption && std::strchr(item.caption, '$')) {
        // The caption is a bare pointer and the expanded string ends with this block, hence the
        // copy; the arena has to outlive the item.
        if (std::optional<std::string> expanded = expand_caption(item.caption, variables))
            item.caption = arena.copy_c_str(*expanded);
    }
    // Children are visited even when this item's own caption was left alone, so entries below an
    // item with a command are reached too.
    for (menu_item_t& child : item.children)
        expand_item(variables, child, arena);
}

} // namespace

void expand_menu_captions(const context_variable_map& variables, menu_item_t& item, memory_arena& arena) {
    snippet_variables converted;
    // Converted once for the whole tree, since the expansion works on UTF-32 names and values.
    for (const auto& [name, value] : variables)
        converted.emplace(utf8_to_utf32(name), utf8_to_utf32(value));
    expand_item(converted, item, arena);
}
