// The settings layers a text control reads through, rebuilt when its syntax changes, and its
// plain text accessors.
#include "core/fs/path.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

#include <array>

// Rebuilds the chain of settings layers behind a text control and reads or replaces the control's
// whole text. When the syntax changes, the widget layers attached at that moment are noted, every
// parent is detached, and the chain is built again: general layers first, then the syntax's own,
// then the noted widget layers. The list here is built once, and its order is the order in which
// those widget layers return.
const std::array<const char*, 6>& widget_settings_files() {
    static const std::array<const char*, 6> files{
        "Widget.velvane-settings",
        "Widget - Theme.velvane-settings",
        "Distraction Free.velvane-settings",
        "Regex Widget.velvane-settings",
        "Regex Replace Widget.velvane-settings",
        "Console Input Widget.velvane-settings",
    };
    return files;
}

void skyline_text_control::load_settings_files(const SP<settings>& values, substring syntax_path) {
    settings_loader* loader = init_.settings;
    if (!values || !loader)
        return;
    // Collected before detach_parents, because afterwards has_parent could not tell which widget
    // layers were in use.
    std::vector<SP<settings>> kept;
    for (const char* name : widget_settings_files()) {
        SP<settings> layer = loader->load(substring(name));
        if (layer && values->has_parent(layer))
            kept.push_back(std::move(layer));
    }
    values->detach_parents();
    // The settings file is named after the syntax file without its folder: "Lua/Lua.syntax" gives
    // "Lua.velvane-settings".
    const std::string syntax_file =
        path_replace_extension(path_file_name(syntax_path), substring("velvane-settings"));
    for (const std::string& name : {std::string("Base File.velvane-settings"),
                                    std::string("Preferences.velvane-settings"), syntax_file}) {
        if (name.empty())
            continue;
        if (SP<settings> layer = loader->load(substring(name)))
            values->add_parent(layer);
    }
    for (const SP<settings>& layer : kept)
        values->add_parent(layer);
    values->set("syntax", value(syntax_path.to_string()));
}

// Null settings or no stored syntax give false; otherwise the whole path must match.
bool syntax_is(const SP<settings>& values, substring path) {
    substring syntax;
    return values && values->get_substring("syntax", syntax) && syntax == path;
}

std::string skyline_text_control::text() const {
    return view_->buffer().text();
}

void skyline_text_control::set_text(substring text, bool select_all) {
    TextBuffer& buffer = view_->buffer();
    buffer.clear(true);
    const std::u32string characters = utf8_to_utf32(text);
    buffer.insertCharacters(0, u32_range(characters), true, true);
    if (select_all) {
        buffer.begin_edit("select_all");
        // The caret end is the end of the text; empty text leaves a plain caret at 0.
        view_->selection()->regions().regions = {{0, buffer.size(), -1.0}};
        buffer.end_edit(view_.get(), false, false);
    }
}
