// One entry of a buffer's undo history: the primitive edits of one command, in the order made.
#pragma once

#include "text/buffer/undo/buffer_state.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// After the edit the text holds [begin, end) where characters stood before; undo puts them back.
struct undo_edit {
    int64_t begin = 0;
    int64_t end = 0;
    std::u32string characters;
};

struct undo_group {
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
    // Milliseconds of the tick clock at creation.
    int64_t time = 0;

    undo_group() = default;
    undo_group(const undo_group&) = delete;
    undo_group& operator=(const undo_group&) = delete;

    bool has_edits() const { return !edits.empty(); }
    // The group this one was glued from: itself, another group it owns, or none.
    const undo_group* glued_from() const { return glued_from_self_ ? this : glued_from_.get(); }
    void set_glued_from_self() {
        glued_from_.reset();
        glued_from_self_ = true;
    }
    void set_glued_from(std::unique_ptr<undo_group> group) {
        glued_from_ = std::move(group);
        glued_from_self_ = false;
    }

private:
    std::unique_ptr<undo_group> glued_from_;
    bool glued_from_self_ = false;
};
