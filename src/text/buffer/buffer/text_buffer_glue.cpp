// Gluing groups into one "sequence" group, provisional input-method edits and macro recording.
#include "core/base/log.h"
#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "text/buffer/buffer/text_buffer.h"

// Marks points in the undo history and later works on the groups pushed since: joining them into
// one sequence command, merging or undoing provisional edits, or listing their commands for a
// macro. A mark is the number of groups at that moment, so it is also the index of the first later
// group, and -1 means none. Using a mark clears it, so a second call finds nothing to do.
void TextBuffer::mark_undo_groups_for_gluing() {
    may_merge_ = false;
    glue_mark_ = int32_t(parked_.size() + undo_.size());
}

// An earlier mark is kept, so of several calls the first decides where gluing begins.
void TextBuffer::maybe_mark_undo_groups_for_gluing() {
    may_merge_ = false;
    if (glue_mark_ == -1)
        glue_mark_ = int32_t(parked_.size() + undo_.size());
}

void TextBuffer::glue_marked_undo_groups() {
    may_merge_ = false;
    const int32_t m = glue_mark_;
    glue_mark_ = -1;
    if (m == -1)
        return;
    // The mark counted parked groups too, so they must join the undo stack before its size is
    // compared.
    commit_parked_if_any();
    // A macro mark beyond the glue mark is dropped, because gluing would leave it past the groups
    // it counted.
    if (m < macro_mark_)
        macro_mark_ = -1;
    const size_t n = undo_.size();
    // With a mark of 3, a stack of 5 is glued, a stack of 4 is glued if its last group repeats,
    // and a stack of 3 is left alone.
    const bool glue =
        m >= 0 && (n >= size_t(m) + 2 || (n == size_t(m) + 1 && undo_.top()->repeat_count != 1));
    if (!glue)
        return;
    auto glued = std::make_unique<undo_group>();
    glued->change_id = undo_.top()->change_id;
    glued->time = 0;
    value::array commands;
    while (undo_.size() > size_t(m)) {
        std::unique_ptr<undo_group> g = undo_.pop();
        // Groups come off newest first, so the edits gathered so far go behind the older ones of
        // g, which keeps them in the order made.
        std::vector<undo_edit> edits = std::move(g->edits);
        for (undo_edit& edit : glued->edits)
            edits.push_back(std::move(edit));
        glued->edits = std::move(edits);
        const std::string text = g->command ? *g->command : std::string();
        if (!text.empty()) {
            std::string_view name, arguments;
            split_command(text, name, arguments);
            value parsed;
            if (!arguments.empty()) {
                json_parse_result result = parse_json(substring(arguments.data(), arguments.size()));
                if (!result)
                    log_stream() << "Warning: Unable to glue correctly, cmd string: " << text;
                parsed = std::move(result.document);
            }
            // Collected newest first; reversed below.
            for (int32_t r = 0; r < g->repeat_count; ++r)
                commands.push_back(value(value::array{value(std::string(name)), parsed}));
        }
        // Overwritten on each pass, so the state before the oldest group remains.
        glued->initial_state = std::move(g->initial_state);
    }
    std::reverse(commands.begin(), commands.end());
    inline_buffer list;
    value(std::move(commands)).write_json(list);
    glued->command = intern_command("sequence {\"commands\": " + list.str() + "}");
    undo_.push(std::move(glued));
}

void TextBuffer::begin_provisional_edits() {
    if (refused())
        return;
    // Also clears the redo stack when nothing is parked.
    commit_parked();
    saved_may_merge_ = may_merge_;
    provisional_mark_ = int32_t(undo_.size());
    may_merge_ = false;
}

void TextBuffer::commit_provisional_edits() {
    const int32_t p = provisional_mark_;
    provisional_mark_ = -1;
    if (p == -1)
        return;
    // With a mark of 4, group 4 is the first provisional one and may merge into group 3, provided
    // merging was allowed when the provisional edits began.
    if (p > 0 && saved_may_merge_ && size_t(p) < undo_.size()) {
        undo_group& into = *undo_.at(size_t(p) - 1);
        const undo_group& group = *undo_.at(size_t(p));
        const std::string text = group.command ? *group.command : std::string();
        if (undo_group::try_merge(into, text, group.repeat_count, group.time, command_table_))
            undo_.merge_into_previous(size_t(p));
    }
}

void TextBuffer::revert_provisional_edits(TextBufferView* view) {
    const int32_t p = provisional_mark_;
    provisional_mark_ = -1;
    if (p == -1)
        return;
    // Undone groups go to this local stack rather than to redo_, so they cannot be redone.
    undo_stack scratch;
    while (undo_.size() > size_t(p) && !refused())
        undo_one(undo_, scratch, view);
}

void TextBuffer::start_macro_recording() {
    macro_mark_ = int32_t(undo_.size());
    may_merge_ = false;
}

std::vector<std::string> TextBuffer::macro_commands() {
    may_merge_ = false;
    std::vector<std::string> out;
    const int32_t k = macro_mark_;
    macro_mark_ = -1;
    if (k == -1)
        return out;
    for (size_t i = size_t(k); i < undo_.size(); ++i) {
        const undo_group& group = *undo_.at(i);
        if (!group.command || group.command->empty())
            continue;
        // A merged group stands for repeat_count runs, so its command is listed that often.
        for (int32_t r = 0; r < group.repeat_count; ++r)
            out.push_back(*group.command);
    }
    return out;
}
