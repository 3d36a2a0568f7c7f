// insert_snippet, expand_snippet and the snippet field commands.
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/commands/text_command.h"
#include "text/view/commands/text_command_table.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/snippets/insert_snippet.h"
#include "text/view/snippets/snippet_field_steps.h"
#include "text/view/snippets/snippet_manager.h"

namespace {

// Inserts snippets and steps through their fields. Both inserting commands end in the snippet
// insertion functions: insert_snippet takes its content from a name or from literal text,
// expand_snippet from the trigger found at the caret. They draw the snippet manager and meta info
// from the control's init data, and a missing manager makes the lookups do nothing. Content is
// converted from UTF-8 to UTF-32 on the way. The field commands share one class that pairs a step
// with the test that enables it.
class insert_snippet_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "insert_snippet"; }
    void run(const SP<TextBufferView>& view, const value& args) override {
        snippet_variables variables;
        // Every other string argument becomes a snippet variable. With {"name": "a", "AUTHOR":
        // "b", "count": 3} only AUTHOR is set: "name" is reserved and 3 is not a string.
        if (args.is_object())
            for (const auto& [key, v] : args.members())
                if (key != "name" && key != "contents" && key != "platform" && v.is_string())
                    variables[utf8_to_utf32(substring(key))] = utf8_to_utf32(substring(v.string_value()));
        const text_control_init_data& services = control_->init_data();
        std::string text;
        // "name" wins over "contents". If there is a name but no manager, nothing is inserted, and
        // "contents" is not tried as a substitute.
        if (arg_string(args, "name", text)) {
            if (services.snippet_manager)
                insert_snippet_by_name(view, 0, *services.snippet_manager, text, variables,
                                       services.meta_info_manager);
        } else if (arg_string(args, "contents", text)) {
            // Held in a local because u32_range refers to a string that has to last through the
            // call.
            const std::u32string content = utf8_to_utf32(substring(text));
            // The 0 stands where expand_snippet passes its trigger's length: no typed trigger is
            // involved here.
            insert_snippet(view, 0, u32_range(content), variables, services.meta_info_manager);
        }
    }
};

class expand_snippet_command final : public text_command {
public:
    using text_command::run;
    using text_command::text_command;
    const char* name() const override { return "expand_snippet"; }
    void run(const SP<TextBufferView>& view, const value&) override {
        const text_control_init_data& services = control_->init_data();
        if (!services.snippet_manager)
            return;
        // The record belongs to the manager and is only read here; null means no snippet matches
        // at the caret.
        const snippet_record* found = services.snippet_manager->find_snippet_at_caret(*view, nullptr);
        if (!found)
            return;
        const std::u32string content = utf8_to_utf32(substring(found->content));
        // Passes the length of the trigger text that precedes the caret, so a three-letter trigger
        // such as "for" gives 3, and an empty set of variables.
        insert_snippet(view, int32_t(found->tab_trigger.size()), u32_range(content), {},
                       services.meta_info_manager);
    }
};

// next_field, prev_field and clear_fields: a step over the view's snippet fields.
class field_command final : public text_command {
public:
    using step_function = void (*)(TextBufferView&);
    using test_function = bool (*)(TextBufferView&);
    // name is stored as a pointer, not copied, so it must outlive the command; the factories pass
    // string literals.
    field_command(skyline_text_control* control, const char* name, step_function step, test_function enabled)
        : text_command(control), name_(name), step_(step), enabled_(enabled) {}
    using text_command::run;
    const char* name() const override { return name_; }
    // Asks about the control's current view directly, since this query runs outside the frame and
    // gets no view passed in.
    bool is_enabled(const value&) const override { return enabled_(control_->view()); }
    void run(const SP<TextBufferView>& view, const value&) override { step_(*view); }

private:
    const char* name_;
    step_function step_;
    test_function enabled_;
};

// Clearing makes sense while a field remains on either side, so it stays enabled on the last
// field, where next_field is not.
bool has_any_field(TextBufferView& view) {
    return view_has_next_field(view) || view_has_prev_field(view);
}

} // namespace

std::unique_ptr<command> make_insert_snippet_command(skyline_text_control* c) {
    return std::make_unique<insert_snippet_command>(c);
}
std::unique_ptr<command> make_expand_snippet_command(skyline_text_control* c) {
    return std::make_unique<expand_snippet_command>(c);
}
std::unique_ptr<command> make_next_field_command(skyline_text_control* c) {
    return std::make_unique<field_command>(c, "next_field", next_field, view_has_next_field);
}
std::unique_ptr<command> make_prev_field_command(skyline_text_control* c) {
    return std::make_unique<field_command>(c, "prev_field", prev_field, view_has_prev_field);
}
std::unique_ptr<command> make_clear_fields_command(skyline_text_control* c) {
    return std::make_unique<field_command>(c, "clear_fields", clear_fields, has_any_field);
}
