// Inserting a chosen completion at every caret: the typed part it continues is replaced.
#include "core/json/json_value.h"
#include "platform/window/command_string.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/undo/undo_stack.h"
#include "text/buffer/view/auto_whitespace.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/view/completions/completion_items.h"
#include "text/view/snippets/insert_snippet.h"
#include "ui/controls/commands/command.h"
#include "ui/controls/tree/control.h"

namespace {

// The length of typed text that the completion replaces at caret c.
size_t replaced_length(TextBuffer& buffer, int64_t c, const std::u32string& trigger, bool must_insert) {
    // The result is a count of characters, which apply_completion subtracts from the caret
    // position to find where erasing starts.
    const std::u32string typed = buffer.substr(completion_prefix_region(buffer, c));
    std::u32string matched = matched_suffix(typed, trigger);
    // With must_insert, text that already spells the trigger is kept. For trigger "print", a match
    // of "print" gives 0; a match of "pr" gives 0 if "int" follows the caret and 2 otherwise.
    if (must_insert) {
        if (matched.size() >= trigger.size()) {
            matched.clear();
        } else if (trigger.starts_with(matched)) {
            // The rest of the trigger already follows the caret: nothing to replace.
            const size_t rest = trigger.size() - matched.size();
            if (buffer.substr({c, c + int64_t(rest), -1.0}) == trigger.substr(matched.size()))
                matched.clear();
        }
    }
    return matched.size();
}

void run_completion_command(control* text_control, const std::u32string& completion) {
    if (!text_control)
        return;
    const std::string text = utf32_to_utf8(u32_range(completion));
    std::string name;
    value args;
    if (!split_command_string(substring(text), name, args))
        return;
    // Searches from the text control outwards, so the nearest control that knows the name wins and
    // its parents are not asked. A name nobody knows does nothing.
    for (control* c = text_control; c; c = c->parent())
        if (command* found = c->find_command(substring(name))) {
            found->run(args);
            return;
        }
}

} // namespace

void apply_completion(const SP<TextBufferView>& view, const MetaInfoManager* meta, control* text_control,
                      const std::u32string& trigger, uint8_t format, const std::u32string& completion,
                      bool must_insert, bool keep_prefix,
                      const std::optional<edit_position>& query_change_id) {
    TextBuffer& buffer = view->buffer();
    // A command that keeps its prefix erases nothing at the carets; the buffer is rolled back to
    // the position saved with the query, if one was given.
    if (format == completion_format::command && keep_prefix) {
        if (query_change_id)
            buffer.rollback_to(*query_change_id);
    } else {
        const std::u32string& inserted = completion.empty() ? trigger : completion;
        // A copy, because the edits below move the live selection.
        const std::vector<text_region> regions = view->selection()->regions().regions;
        // Works from the last region to the first so that an edit does not shift the positions
        // still to be handled. This relies on the regions being in ascending order.
        for (size_t i = regions.size(); i-- > 0;) {
            const int64_t c = regions[i].b;
            const int64_t start = c - int64_t(replaced_length(buffer, c, trigger, must_insert));
            text_region erased{start, c, -1.0};
            if (start < c)
                buffer.eraseCharacters(erased);
            // Snippets and commands only have their typed part erased in this loop; their own step
            // follows once all carets are done.
            if (format == completion_format::text)
                buffer.insertCharacters(start, u32_range(inserted), false, true);
        }
    }
    if (format == completion_format::snippet) {
        // Called once for the whole view, not per caret, and after the erasing so that the typed
        // prefix is already gone.
        insert_snippet(view, 0, u32_range(completion.empty() ? trigger : completion), {}, meta);
    } else if (format == completion_format::text) {
        erase_auto_whitespace(*view);
        show_selection(*view, 0);
    } else if (format == completion_format::command) {
        run_completion_command(text_control, completion);
    }
}
