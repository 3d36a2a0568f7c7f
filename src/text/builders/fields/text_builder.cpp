// Making text fields and keeping them in step with the page.
#include "text/builders/fields/text_builder.h"

#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/selection_description.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/builders/fields/sync_text.h"
#include "text/builders/fields/widget_settings.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

// Makes a text field with its buffer and view, then pushes the builder's values into it; later
// renders run the same update on the existing control. make() raises creating_ around its call to
// update(), and that flag decides whether the text is inserted as first content or, with
// sync_text, compared and patched. Edits travel the other way: update() installs a
// text_builder_handler on a field without a handler, and it passes changes on to the page's
// callbacks.
text_builder::text_builder(text_control_environment* env, std::string initial)
    : environment(env), text(std::move(initial)) {}

builder_text_control::flags text_builder::control_flags() const {
    return {multi_line, focusable, scrolls_vertically, transparent_background};
}

SP<builder_text_control> text_builder::make_control(TextBufferView* view) {
    return make_sp<builder_text_control>(view, environment->init_data(), control_flags());
}

SP<builder_text_control> constant_size_text_builder::make_control(TextBufferView* view) {
    return make_sp<constant_size_text_control>(view, environment->init_data(), control_flags());
}

SP<control> text_builder::make() {
    SP<TextBufferView> view = make_sp<TextBufferView>(environment->create_buffer(), environment->views);
    SP<builder_text_control> made = make_control(view.get());
    creating_ = true;
    update(*made);
    creating_ = false;
    return made;
}

bool text_builder::accepts(control* existing) {
    return dynamic_cast<skyline_text_control*>(existing) != nullptr;
}

void text_builder::update(control& existing) {
    auto& field = static_cast<skyline_text_control&>(existing);
    update_basic(field);
    TextBufferView& view = field.view();
    TextBuffer& buffer = view.buffer();

    // A handler made here has empty callbacks until the end of this function, so inserting the
    // first text reports nothing to the page.
    if (!field.current_handler())
        field.assign_handler(new text_builder_handler(field));
    // A control whose owner gave it another handler keeps it and hears nothing from the page.
    auto* handler = dynamic_cast<text_builder_handler*>(field.current_handler());
    // The page's text reaches a field the user may edit only when it is made, or when asked to sync.
    if (creating_) {
        buffer.begin_edit("");
        const std::u32string characters = utf8_to_utf32(substring(text));
        buffer.insertCharacters(0, u32_range(characters), true, true);
        buffer.end_edit();
    } else if (sync_text && buffer.text() != text) {
        // text_modified() stays quiet while this count is above zero; selection_modified() does
        // not look at it.
        if (handler)
            ++handler->suppress;
        sync_buffer_text(buffer, substring(text));
        if (handler)
            --handler->suppress;
    }

    if (settings_file && environment->settings_files) {
        settings_loader& files = *environment->settings_files;
        SP<settings> own = files.load(substring(settings_file));
        const SP<settings>& current = view.attached_settings();
        // The layers are kept while the attached settings already have the loaded file as a
        // parent. When the file does not load there is nothing to compare, and they are built anew
        // on each update.
        if (!(current && own && current->has_parent(own))) {
            SP<settings> values = make_sp<settings>();
            add_widget_settings_layers(*values, files);
            if (own)
                values->add_parent(own);
            if (second_settings_file)
                if (SP<settings> layer = files.load(substring(second_settings_file)))
                    values->add_parent(layer);
            view.options(values, true);
        }
    }

    // Focus moves only when a read-only buffer becomes editable, so a render that changes nothing
    // here does not take it from another control.
    if (read_only != buffer.read_only) {
        buffer.read_only = read_only;
        if (!read_only)
            focus(field);
    }
    field.set_placeholder(utf8_to_utf32(substring(placeholder)));
    // Copied on each update, so that the handler calls this builder's callbacks and not those of
    // an earlier render.
    if (handler) {
        handler->on_modified = on_modified;
        handler->on_selection_changed = on_selection_changed;
    }
}

void text_builder_handler::selection_modified() {
    if (on_selection_changed)
        on_selection_changed(selection_description(control->view()));
}
