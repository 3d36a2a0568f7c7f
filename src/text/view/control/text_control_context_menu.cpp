// The text control's context menu: the menu file's entries, each told where the menu opened, headed
// by corrections and the add and ignore entries when the pointer is on a misspelt word.
#include "core/memory/memory_arena.h"
#include "platform/menu/menu_parse.h"
#include "platform/menu/px_menu.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/values/load_value_operation.h"

#include <cstring>

namespace {

constexpr size_t menu_arena_block = 4096;

// Copies the text with a terminating zero, hence the extra byte; characters need no more than
// alignment 1. The pointer is good only while the arena lives, so the arena has to go wherever the
// menu goes.
const char* arena_text(memory_arena& arena, const std::string& text) {
    char* out = static_cast<char*>(arena.allocate_aligned(1, text.size() + 1));
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

// With a null name the entry gets a caption and no command, which is how the separators and the
// line for no suggestions are made.
menu_item_t menu_entry(memory_arena& arena, const std::string& caption, const char* name, const value& args) {
    menu_item_t item;
    item.caption = arena_text(arena, caption);
    if (name) {
        std::string command;
        item.command = arena_text(arena, format_command_string(name, args, command));
    }
    return item;
}

// Puts the suggestions first, or one line saying there are none, then a separator, the add and
// ignore entries, and a closing separator that divides them from the menu file's own entries.
std::vector<menu_item_t> spelling_entries(memory_arena& arena, const std::string& word,
                                          const text_region& region,
                                          const std::vector<std::u32string>& suggestions) {
    std::vector<menu_item_t> out;
    for (const std::u32string& suggestion : suggestions) {
        value args = value::make_object();
        args.members()["correction"] = value(utf32_to_utf8(u32_range(suggestion)));
        // The word's bounds travel in the arguments because the command runs only when the entry
        // is chosen, by which time the lookup that found them is over.
        args.members()["begin"] = value(int64_t(region.a));
        args.members()["end"] = value(int64_t(region.b));
        out.push_back(menu_entry(arena, utf32_to_utf8(u32_range(suggestion)), "correct_spelling", args));
    }
    if (suggestions.empty())
        out.push_back(menu_entry(arena, "(No Suggestions)", nullptr, value()));
    out.push_back(menu_entry(arena, "-", nullptr, value()));
    value word_args = value::make_object();
    word_args.members()["word"] = value(word);
    out.push_back(menu_entry(arena, "Add " + word, "add_word", word_args));
    out.push_back(menu_entry(arena, "Ignore " + word, "ignore_word", word_args));
    out.push_back(menu_entry(arena, "-", nullptr, value()));
    return out;
}

} // namespace

void skyline_text_control::show_context_menu(vec2 point) {
    TextBufferView& view = *view_;
    const vec2 origin = text_origin();
    const rect bounds = bounds_in_window();
    // A point of (-1, -1) means that no pointer position was given, and the menu opens at the last
    // region's caret, or at position 0 when there are no regions.
    if (point.x == -1 && point.y == -1) {
        const auto& regions = view.selection()->regions().regions;
        const int64_t caret = regions.empty() ? 0 : regions.back().b;
        const layout_settings& l = view.settings_record.layout;
        const double line_height = double(view.line_height()) + l.line_padding_top + l.line_padding_bottom;
        const vec2 at = view.text_to_layout(caret);
        // Aims at the last row of the caret's line. With bounds at 40, the line at 60, no origin
        // offset and a height of 20, y is 40 + 60 + 20 - 1 = 119; without the -1 the spelling
        // lookup below would hit the next line.
        point = {bounds.x0 + at.x + origin.x, bounds.y0 + at.y + origin.y + line_height - 1};
    }
    focus(*this);

    std::string menu_name = "Context.velvane-menu";
    if (const SP<settings>& values = view.attached_settings())
        values->get_string("context_menu", menu_name);
    value menu;
    if (!init_.resources || !load_resource_values(menu_name, init_.resources, menu))
        return;
    value event = value::make_object();
    set_event_position_args(event, point.x, point.y);
    // The position must be in the value before load_menu turns it into entries. The spelling
    // entries are added afterwards and do not carry it.
    set_menu_event_args(menu, event);

    auto arena = std::make_unique<memory_arena>(menu_arena_block, menu_arena_block);
    menu_item_t root = load_menu(menu, *arena);

    const vec2 local{point.x - bounds.x0, point.y - bounds.y0};
    // Points left of the text origin, such as those over the gutter, get no spelling lookup.
    if (local.x >= origin.x) {
        const int64_t position = view.window_to_text({local.x - origin.x, local.y - origin.y});
        text_region region;
        std::vector<std::u32string> suggestions;
        if (view.buffer().misspelling_at(position, region, suggestions)) {
            std::vector<menu_item_t> entries =
                spelling_entries(*arena, view.buffer().region_text(region), region, suggestions);
            root.children.insert(root.children.begin(), std::make_move_iterator(entries.begin()),
                                 std::make_move_iterator(entries.end()));
        }
    }
    ::window* w = window();
    px_window_t* native = w ? w->native_window() : nullptr;
    if (!native)
        return;
    // The entries' strings lie in the arena, so both are handed over together; freeing the arena
    // here would leave the shown menu with dangling captions and commands.
    px_show_context_menu(native, point, std::move(root), std::move(arena));
}
