// Editing scripts: a text with its selection marked in it, commands run by name through a
// headless text control over a real buffer and view, and the text, selection and undo group the
// run leaves, written back in the same notation.
//
// Notation: "|" alone is a caret; "[abc]" is a region with its anchor at "[" and its caret at
// "]"; "[|abc]" has its caret at the start and its anchor at "]".
#pragma once

#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/support/grid_layout.h"
#include "text/buffer/support/scripted_fonts.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/storage/support/test_lexer.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/resources/settings/settings.h"

#include "core/concurrency/work_queue.h"
#include "core/text/inline_buffer.h"
#include "core/text/unicode.h"
#include "text/view/environment/standard_text_control_parts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_support {

// The marks of the notation taken out of marked; false when they do not pair up.
inline bool parse_marked(const std::u32string& marked, std::u32string& text,
                         std::vector<text_region>& regions) {
    text.clear();
    regions.clear();
    int64_t open = -1;
    int64_t caret_inside = -1;
    for (char32_t c : marked) {
        const int64_t at = int64_t(text.size());
        if (c == U'[') {
            open = at;
            caret_inside = -1;
        } else if (c == U'|' && open >= 0) {
            caret_inside = at;
        } else if (c == U'|') {
            regions.push_back({at, at, -1.0});
        } else if (c == U']') {
            if (open < 0)
                return false;
            regions.push_back(caret_inside == open ? text_region{at, open, -1.0}
                                                   : text_region{open, at, -1.0});
            open = -1;
        } else {
            text.push_back(c);
        }
    }
    return open < 0;
}

inline std::string write_marked(const std::u32string& text, const region_set& selection) {
    std::u32string out;
    auto marks_at = [&](int64_t p, std::u32string& into) {
        for (const text_region& r : selection.regions) {
            if (r.a == r.b && r.a == p)
                into += U'|';
            else if (r.a < r.b && r.a == p)
                into += U'[';
            else if (r.a < r.b && r.b == p)
                into += U']';
            else if (r.a > r.b && r.b == p)
                into += U"[|";
            else if (r.a > r.b && r.a == p)
                into += U']';
        }
    };
    for (int64_t p = 0; p <= int64_t(text.size()); ++p) {
        marks_at(p, out);
        if (p < int64_t(text.size()))
            out += text[size_t(p)];
    }
    return utf32_to_utf8(u32_range(out));
}

class editing_fixture {
public:
    // meta supplies the indentation rules; null: none apply.
    explicit editing_fixture(MetaInfoManager* meta = nullptr, bool multi_line = true)
        : buffer(make_sp<TextBuffer>(syntax, meta)) {
        fonts.script = [](const std::string&, uint32_t) {
            font_script s;
            s.advance = s.m_advance = s.char_width = 8;
            s.line_height = 16;
            return s;
        };
        services.fonts = &fonts;
        services.layouts = &layouts;
        services.main_queue = &queue;
        view = make_sp<TextBufferView>(buffer, services);
        view->options(values, false);
        view->viewport_size = {400, 16 * 4};
        // Scrolls arrive at once, as if every animation had finished.
        view->scroll_handler = [v = view.get()](vec2 to, bool) { v->displayed_position = to; };
        control = multi_line
                      ? make_sp<skyline_text_control>(
                            view.get(), text_control_init_data{.parts = &standard_text_control_parts()})
                      : SP<skyline_text_control>(make_sp<single_line_control>(view.get()));
    }

    // Replaces the text and the selection and forgets the history.
    void load(const std::string& marked) {
        std::u32string text;
        std::vector<text_region> regions;
        parse_marked(utf8_to_utf32(substring(marked)), text, regions);
        const bool was_read_only = buffer->read_only;
        buffer->read_only = false;
        text_region all{0, buffer->size(), -1.0};
        buffer->eraseCharacters(all);
        buffer->insertCharacters(0, u32_range(text), true, true);
        buffer->read_only = was_read_only;
        region_set& selection = view->selection()->regions();
        selection.regions = regions;
        ++selection.counter;
        buffer->clear_undo();
        buffer->stop_merging();
    }

    std::string marked() const {
        return write_marked(buffer->all_characters(), view->selection()->regions());
    }

    // Runs one command string as a key binding would: only when found and enabled.
    bool run(const std::string& command_string) {
        std::string name;
        value args;
        if (!split_command_string(substring(command_string), name, args))
            return false;
        command* found = control->find_command(substring(name));
        const context_variable_map context;
        if (!found || !found->is_enabled_in_context(args, context))
            return false;
        found->run(args, context);
        return true;
    }

    bool enabled(const std::string& command_string) {
        std::string name;
        value args;
        split_command_string(substring(command_string), name, args);
        command* found = control->find_command(substring(name));
        return found && found->is_enabled_in_context(args, {});
    }

    std::string caption(const std::string& name) {
        command* found = control->find_command(substring(name));
        inline_buffer out;
        return found ? std::string(found->caption_in_context(value(), {}, &out)) : std::string();
    }

    // The command string of the newest undo group; empty when none.
    std::string last_group() const {
        const undo_group* top = buffer->undo_history().top();
        return top && top->command ? *top->command : std::string();
    }

    void set(const char* key, value v) {
        values->set(key, std::move(v));
        values->notify_changed();
    }

    test_syntax_loader loader;
    SP<Syntax> syntax = make_sp<Syntax>(&loader);
    SP<TextBuffer> buffer;
    scripted_font_factory fonts;
    grid_layout_factory layouts;
    work_queue queue;
    view_services services;
    SP<settings> values = make_sp<settings>();
    SP<TextBufferView> view;
    SP<skyline_text_control> control;

private:
    struct single_line_control : skyline_text_control {
        explicit single_line_control(TextBufferView* v)
            : skyline_text_control(v, text_control_init_data{.parts = &standard_text_control_parts()}) {}
        bool is_multi_line() override { return false; }
    };
};

// One step of a script table.
struct editing_case {
    const char* name;
    const char* before;
    std::vector<std::string> commands;
    const char* after;
    // The newest undo group's command string; null: not checked.
    const char* group = nullptr;
};

// Runs each case of a table on the fixture: its commands must all run, and the text, selection
// and (where given) the newest undo group must be the expected ones.
inline void run_editing_table(editing_fixture& f, const std::vector<editing_case>& table) {
    for (const editing_case& c : table) {
        SCOPED_TRACE(c.name);
        f.load(c.before);
        for (const std::string& command : c.commands)
            EXPECT_TRUE(f.run(command)) << command;
        EXPECT_EQ(f.marked(), c.after);
        if (c.group)
            EXPECT_EQ(f.last_group(), c.group);
    }
}

} // namespace test_support
