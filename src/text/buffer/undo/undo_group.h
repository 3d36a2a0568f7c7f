// One entry of a buffer's undo history: the primitive edits of one command, in the order made,
// and the state of selections and mirrors to return to.
#pragma once

#include "text/buffer/undo/buffer_state.h"
#include "text/buffer/undo/packed_text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// After the edit the text holds [begin, end) where characters stood before; undo puts them back.
struct undo_edit {
    int64_t begin = 0;
    int64_t end = 0;
    packed_text characters;
};

// The buffer's table of command texts: each distinct text is kept once.
using command_table = std::unordered_set<std::string>;

struct undo_group {
    // Typing merges into a group for this long after its creation.
    static constexpr int64_t merge_window_ms = 2000;

    // The buffer's state when the group was opened.
    buffer_state initial_state;
    std::vector<undo_edit> edits;
    // Interned in the buffer's command table: the command name, optionally a space and the
    // arguments as compact JSON.
    const std::string* command = nullptr;
    int32_t repeat_count = 1;
    // The group's sequence number: undoing and redoing keeps it, so the history's position can
    // be compared with a save point.
    int32_t change_id = 0;
    // Milliseconds of the tick clock at creation; 0 for groups made by undo, redo and gluing.
    int64_t time = 0;

    undo_group() = default;
    undo_group(const undo_group&) = delete;
    undo_group& operator=(const undo_group&) = delete;

    bool has_edits() const { return !edits.empty(); }
    // Records one insertion of `length` code points at each of positions (ascending, in the text
    // before any of them). The edits after the named ones that are insertions only are kept as
    // the regions they inserted, ascending in the text as it is now, with touching regions joined:
    // typing at many carets then keeps one edit per caret however long the group grows.
    void record_insertions(const std::vector<int64_t>& positions, int64_t length);
    // Edits an edit position names keep their order and places (rollback counts them).
    size_t named_edits = 0;
    // The state at the latest begin_edit that merged into the group; the initial state until then.
    const buffer_state& latest_state() const { return latest_ ? *latest_ : initial_state; }
    void set_latest_state(buffer_state state) { latest_ = std::make_unique<buffer_state>(std::move(state)); }

    // Whether a command with this text, made at now, joins the group: typing within the window
    // extends the group's characters, the same command again counts a repetition.
    static bool try_merge(undo_group& group, std::string_view text, int32_t increment, int64_t now,
                          command_table& commands);

private:
    std::unique_ptr<buffer_state> latest_;
};

// Splits a command text at its first space into the name and its JSON arguments (empty when the
// text has no space).
void split_command(std::string_view text, std::string_view& name, std::string_view& arguments);
