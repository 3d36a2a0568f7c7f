// The records the browse page keeps beside its history and files: refs as the page owns them,
// the rows of its location bar, navigation and command history entries, and the state of the
// views it shows. Each holds what the page model itself reads and writes, no more.
#pragma once

#include "core/json/json_value.h"
#include "corvane/browse/history/history_lanes.h"
#include "corvane/browse/model/image_diff_table.h"
#include "corvane/browse/records/browse_page_records.h"
#include "corvane/browse/subscriptions/repository_subscription.h"
#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/operations/operation_result.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/objects/packed_time.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct commit_summary;
struct history_input_message;

// A ref as the page keeps it: the name is the page's own copy, so it outlives the snapshot.
struct page_ref {
    std::string name;
    ostrel::object_id id;

    bool operator==(const page_ref&) const = default;
};

// A move of HEAD between two positions of its reflog (entry indexes, oldest first).
struct reflog_step {
    uint32_t from = 0;
    uint32_t to = 0;

    bool operator==(const reflog_step&) const = default;
};

// One row of a location-bar tree: a folder (its key ends in '/') or a ref, `depth` levels in.
struct location_row {
    std::string key;
    int32_t depth = 0;
    bool folder = false;
    // The tree's shape, from the depths of the list the row is in: the parent's position in it
    // (-1 at top level) and the number of rows below the row.
    int32_t parent = -1;
    int32_t descendant_count = 0;

    // The last component of the key, without '/'.
    std::string label() const;
    // Rows are the same when they show the same: the shape follows from the list.
    bool operator==(const location_row& other) const {
        return key == other.key && depth == other.depth && folder == other.folder;
    }
};

// The rows of one location-bar tree in display order; rebuilt whenever the visible refs change.
// The list is replaced whole and never changed in place, so that a render shares the list it
// shows instead of copying it.
struct location_bar_model {
    const std::vector<location_row>& rows() const;
    std::shared_ptr<const std::vector<location_row>> shared_rows() const { return rows_; }
    // Takes the rows in display order and fills in their shape from their depths.
    void set_rows(std::vector<location_row> rows);

private:
    std::shared_ptr<const std::vector<location_row>> rows_;
};

// Where the user was, for the back and forward stacks: the mode with its search or blame target,
// the selected commits (zero when none) and the file the merge tool showed.
struct location_record {
    ui_mode mode = ui_mode::history;
    std::string search_text;
    std::string blame_path;
    int64_t blame_line = 0;
    ostrel::object_id blame_commit;
    ostrel::object_id first_selected;
    ostrel::object_id last_selected;
    std::optional<std::string> merge_tool_file;

    bool operator==(const location_record&) const = default;
};

enum class command_status : int32_t { running = 0, succeeded = 1, failed = 2, cancelled = 3 };

// One git command run from the page and its outcome. The status leaves running exactly once.
struct command_record {
    uint64_t id = 0;
    git_command command;
    std::string output; // everything the command printed, in arrival order
    std::string error;  // the error text of a failed command
    command_status status = command_status::running;
    ostrel::packed_time started = 0;

    bool finished() const { return status != command_status::running; }
};

// The page's command history: the newest 500 commands, oldest first, in a fixed ring of slots.
// Adding to a full history drops the oldest entry.
class command_history_ring {
public:
    static constexpr size_t capacity = 500;

    command_history_ring() : slots_(new command_record[capacity]) {}

    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    bool empty() const { return end_ == begin_; }
    // Entry i counts from the oldest.
    const command_record& operator[](size_t i) const { return slots_[(begin_ + i) % capacity]; }
    command_record& operator[](size_t i) { return slots_[(begin_ + i) % capacity]; }
    command_record& newest() { return (*this)[size() - 1]; }
    // The entry with that id, newest first; null when none has it.
    command_record* find(uint64_t id) {
        for (size_t i = size(); i-- > 0;)
            if ((*this)[i].id == id)
                return &(*this)[i];
        return nullptr;
    }
    // Adds the entry as the newest; true when the oldest entry was dropped to make room.
    bool push_back(command_record record) {
        const bool dropped = size() == capacity;
        if (dropped) {
            slots_[begin_ % capacity] = command_record{};
            ++begin_;
        }
        slots_[end_ % capacity] = std::move(record);
        ++end_;
        if (begin_ >= 2 * capacity) {
            begin_ -= capacity;
            end_ -= capacity;
        }
        return dropped;
    }
    void clear() {
        for (size_t i = 0; i < size(); ++i)
            (*this)[i] = command_record{};
        begin_ = end_ = capacity;
    }

private:
    std::unique_ptr<command_record[]> slots_;
    uint64_t begin_ = capacity;
    uint64_t end_ = capacity;
};

// A file diff the page was delivered, with the white-space flag its display lines were built with;
// `revision` counts the rebuilds its views must re-read.
struct loaded_file_diff {
    enum class load_state : int32_t { waiting = 0, loaded = 1, failed = 2 };

    file_diff_key key;
    load_state state = load_state::waiting;
    shared_file_diff diff;
    bool ignore_whitespace = false;
    uint64_t revision = 0;
};

// What an image diff view reports of one file: the style it shows and its split and position.
struct image_diff_record {
    image_diff_mode style = image_diff_side_by_side;
    int32_t split = 0;
    int64_t position = 0;
};

// What the merge tool reports after every change of its merged text, read by its header.
struct merge_status {
    bool dirty = false;     // the merged text differs from its state at the last save
    uint64_t conflicts = 0; // hunks the merge could not resolve
    uint64_t resolved = 0;  // of those, the ones the user resolved

    bool operator==(const merge_status&) const = default;
};

// What merging the helper's target into HEAD would bring: the commits it brings in and whether
// HEAD has none of its own beyond the merge base (a fast-forward is possible).
struct merge_base_record {
    bool known = false;
    uint64_t incoming = 0;
    bool fast_forward = false;

    bool operator==(const merge_base_record&) const = default;
};

// What the merge helper merges: a ref by its name, or a commit alone (has_ref false) by its
// id.
struct merge_target_record {
    bool has_ref = false;
    std::string ref_name;
    ostrel::object_id id;
};
