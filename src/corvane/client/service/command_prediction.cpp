// The predicted effect of each command kind on the snapshot's lists, and the two hunk commands'
// predicted index or working file with the diff it leaves.
#include "corvane/client/service/command_prediction.h"

#include "corvane/client/service/diff_content.h"
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/commands/git_command_records.h"
#include "ostrel/objects/object_hash.h"
#include "ostrel/repository/repository_snapshot.h"

#include <algorithm>
#include <set>
#include <string>
#include <type_traits>

namespace {

const std::string& staged_path(const ostrel::diff_summary_entry& entry) {
    return entry.new_path.empty() ? entry.old_path : entry.new_path;
}

template <class Entry, class Path>
void remove_paths(std::vector<Entry>& entries, const std::vector<std::string>& paths, Path path_of) {
    const std::set<std::string> listed(paths.begin(), paths.end());
    std::erase_if(entries, [&](const Entry& e) { return listed.count(path_of(e)) != 0; });
}

void remove_tracked(std::vector<ostrel::working_diff_entry>& entries) {
    std::erase_if(entries, [](const ostrel::working_diff_entry& e) { return !e.untracked(); });
}

const std::string& working_path(const ostrel::working_diff_entry& e) {
    return e.path;
}
const std::string& conflict_path(const ostrel::unmerged_file& e) {
    return e.path;
}

substring byte_view(const std::vector<uint8_t>& bytes) {
    const char* first = reinterpret_cast<const char*>(bytes.data());
    return substring(first, first + bytes.size());
}

// The diff a hunk prediction starts from: the latest prediction for the key, else the loaded one.
struct base_diff {
    shared_file_diff owner;
    const lexed_diff* diff = nullptr; // owner's text diff
    uint32_t generation = 0;
    file_diff_texts sides;
};

bool find_base_diff(const file_diff_key& key, prediction_context& context, base_diff& base) {
    shared_file_diff& found = base.owner;
    if (auto* predicted = context.predicted.find(key); predicted && predicted->value.diff) {
        found = predicted->value.diff;
        base.generation = predicted->value.generation + 1;
    } else if (auto* loaded = context.loaded.find(key); loaded && loaded->value.result) {
        found = loaded->value.result;
        base.generation = 1;
    } else {
        return false;
    }
    base.diff = text_diff_of(*found);
    return base.diff && diff_text_sides(*found, base.sides);
}

// The side's bytes as read: the decoded text in its own encoding, with the line ends decoding
// took out put back.
std::vector<uint8_t> bytes_as_read(const decoded_text& side) {
    std::vector<uint8_t> bytes;
    encode_text(side, bytes, encoding_undefined);
    return bytes;
}

// The diff a load of the two texts would give. The side the command leaves alone keeps the
// statistics and size of the file as it was read: its bytes here were rebuilt from its text.
shared_file_diff rebuilt_diff(const base_diff& base, substring old_bytes, character_encoding old_encoding,
                              substring new_bytes, character_encoding new_encoding, bool old_unchanged,
                              ostrel::newline_normalisation newline, prediction_context& context,
                              bool& has_changes) {
    std::shared_ptr<lexed_diff> diff =
        rebuild_lexed_diff(*base.diff, old_bytes, old_encoding, new_bytes, new_encoding, newline,
                           context.ignore_whitespace, context.symbols);
    lexed_file& unchanged = old_unchanged ? diff->old_side : diff->new_side;
    const lexed_file& was = old_unchanged ? base.diff->old_side : base.diff->new_side;
    unchanged.text_stats = was.text_stats;
    unchanged.byte_size = was.byte_size;
    has_changes = diff->has_changes;
    return text_file_diff(std::move(diff));
}

void store_prediction(prediction_context& context, const file_diff_key& key, shared_file_diff diff,
                      uint32_t generation) {
    context.predicted.insert(key, predicted_diff{std::move(diff), generation});
}

} // namespace

bool predict_stage_hunk(const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                        ostrel::repository_snapshot& s, prediction_context& context) {
    base_diff base;
    if (!find_base_diff(key, context, base))
        return false;
    const std::vector<uint8_t> old_bytes = bytes_as_read(base.sides.old_text);
    std::vector<uint8_t> new_bytes;
    encode_text(base.sides.new_text, new_bytes, base.sides.old_text.encoding);
    const bool modes_differ = key.old_mode_kind != key.new_mode_kind;
    const std::string& path = key.path();
    std::vector<uint8_t> index_text;
    bool has_changes = false;
    if (!is_working_directory_id(key.new_id)) {
        // HEAD against the index: the chosen lines leave the index.
        apply_selected_lines(byte_view(old_bytes), byte_view(new_bytes), bounds, index_text, false);
        const ostrel::object_id blob = ostrel::hash_blob(index_text.data(), index_text.size());
        shared_file_diff diff =
            rebuilt_diff(base, byte_view(old_bytes), key.old_encoding, byte_view(index_text),
                         key.new_encoding, true, key.newline, context, has_changes);
        auto& staged = s.working_tree.staged_changes;
        if (has_changes || modes_differ) {
            for (ostrel::diff_summary_entry& entry : staged)
                if (staged_path(entry) == path)
                    entry.new_id = blob;
            file_diff_key next = key;
            next.new_id = blob;
            store_prediction(context, next, std::move(diff), base.generation);
        } else {
            std::erase_if(staged,
                          [&](const ostrel::diff_summary_entry& e) { return staged_path(e) == path; });
        }
        return true;
    }
    // The index against the work tree: the chosen lines of the working file enter the index, with
    // the CRs decoding took out left out, as git's conversion would.
    const bool drop_cr = base.sides.new_text.line_ending_mode == decoded_line_endings::cr_removed;
    apply_selected_lines(byte_view(new_bytes), byte_view(old_bytes), bounds, index_text, drop_cr);
    const ostrel::object_id blob = ostrel::hash_blob(index_text.data(), index_text.size());
    const std::vector<uint8_t> working_bytes = bytes_as_read(base.sides.new_text);
    shared_file_diff diff =
        rebuilt_diff(base, byte_view(index_text), key.old_encoding, byte_view(working_bytes),
                     key.new_encoding, false, key.newline, context, has_changes);
    auto& working = s.working_tree.working_changes;
    if (has_changes || modes_differ) {
        for (ostrel::working_diff_entry& entry : working)
            if (entry.path == path)
                entry.old_id = blob;
        file_diff_key next = key;
        next.old_id = blob;
        store_prediction(context, next, std::move(diff), base.generation);
    } else {
        std::erase_if(working, [&](const ostrel::working_diff_entry& e) { return e.path == path; });
    }
    return true;
}

bool predict_discard_hunk(const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                          ostrel::repository_snapshot& s, prediction_context& context) {
    base_diff base;
    if (!find_base_diff(key, context, base))
        return false;
    const std::vector<uint8_t> old_bytes = bytes_as_read(base.sides.old_text);
    std::vector<uint8_t> new_bytes;
    encode_text(base.sides.new_text, new_bytes, base.sides.old_text.encoding);
    auto& working = s.working_tree.working_changes;
    uint32_t flag = 0;
    for (const ostrel::working_diff_entry& entry : working)
        if (entry.old_id == key.old_id) {
            flag = entry.eol_style;
            break;
        }
    // How the copied index lines end in the rebuilt file: 3 is CRLF, anything else leaves them.
    uint32_t mode = 0;
    if (base.sides.old_text.stats.cr_count == 0) {
        using n = ostrel::newline_normalisation;
        switch (key.newline) {
        case n::text_unset:
        case n::autocrlf_input:
            mode = 2;
            break;
        case n::text_set:
        case n::text_auto:
        case n::autocrlf_true:
            // The native line end is LF here.
            mode = flag == static_cast<uint32_t>(ostrel::eol_style::native) ? 2 : flag;
            break;
        case n::none:
            break;
        }
    }
    std::vector<uint8_t> working_text;
    apply_selected_hunks(byte_view(old_bytes), byte_view(new_bytes), bounds, working_text, mode == 3);
    // The working file is read in the index side's encoding.
    bool has_changes = false;
    shared_file_diff diff =
        rebuilt_diff(base, byte_view(old_bytes), key.old_encoding, byte_view(working_text), key.old_encoding,
                     true, key.newline, context, has_changes);
    const std::string& path = key.path();
    if (has_changes || key.old_mode_kind != key.new_mode_kind) {
        file_diff_key next = key;
        ++next.stamp;
        for (ostrel::working_diff_entry& entry : working)
            if (entry.path == path)
                entry.stat_hash = next.stamp;
        store_prediction(context, next, std::move(diff), base.generation);
    } else {
        std::erase_if(working, [&](const ostrel::working_diff_entry& e) { return e.path == path; });
    }
    return true;
}

namespace {

// The predictions of the git commands whose outcome can be shown before git finishes, one overload
// per payload type or group of them. Each returns the change bits, 0 for none.
struct command_predictor {
    ostrel::repository_snapshot& s;
    prediction_context& context;

    uint32_t operator()(const stage_files_payload& payload) const {
        remove_paths(s.working_tree.unmerged_files, payload.paths, conflict_path);
        remove_paths(s.working_tree.working_changes, payload.paths, working_path);
        return predicted_lists_bit | predicted_unstaged_bit;
    }
    uint32_t operator()(const stage_all_payload& payload) const {
        auto& tree = s.working_tree;
        tree.unmerged_files.clear();
        if (payload.tracked_only)
            remove_tracked(tree.working_changes);
        else
            tree.working_changes.clear();
        return predicted_lists_bit | predicted_unstaged_bit;
    }
    uint32_t operator()(const unstage_files_payload& payload) const {
        remove_paths(s.working_tree.staged_changes, payload.paths, staged_path);
        return predicted_lists_bit | predicted_staged_bit;
    }
    uint32_t operator()(const unstage_all_payload&) const {
        s.working_tree.staged_changes.clear();
        return predicted_lists_bit | predicted_staged_bit;
    }
    template <class payload_type>
    requires git_command_payload_among<payload_type, discard_files_payload, delete_files_payload>
        uint32_t operator()(const payload_type& payload) const {
        remove_paths(s.working_tree.working_changes, payload.paths, working_path);
        return predicted_lists_bit;
    }
    uint32_t operator()(const discard_all_payload&) const {
        remove_tracked(s.working_tree.working_changes);
        return predicted_lists_bit;
    }
    uint32_t operator()(const commit_payload&) const {
        s.working_tree.staged_changes.clear();
        return predicted_lists_bit;
    }
    template <class payload_type>
    requires git_command_payload_among<payload_type, revert_abort_payload, merge_abort_payload,
                                       rebase_abort_payload, cherry_pick_abort_payload>
        uint32_t operator()(const payload_type&) const {
        s.working_tree.unmerged_files.clear();
        return predicted_lists_bit;
    }
    uint32_t operator()(const stage_hunk_payload& hunk) const {
        if (!predict_stage_hunk(hunk.key, hunk.bounds, s, context))
            return 0;
        return is_working_directory_id(hunk.key.new_id) ? predicted_lists_bit | predicted_unstaged_bit
                                                        : predicted_lists_bit | predicted_staged_bit;
    }
    uint32_t operator()(const discard_hunk_payload& hunk) const {
        return predict_discard_hunk(hunk.key, hunk.bounds, s, context) ? predicted_lists_bit : 0;
    }
    uint32_t operator()(const drop_stash_payload& payload) const {
        // The reflog lists the oldest stash first; stash n counts from the newest.
        auto& stashes = s.refs.stash_reflog;
        const int32_t n = payload.index;
        if (n < 0 || static_cast<size_t>(n) >= stashes.size())
            return 0;
        stashes.erase(stashes.end() - 1 - n);
        context.graph_stale = true;
        return predicted_lists_bit;
    }
    uint32_t operator()(const clear_stashes_payload&) const {
        s.refs.stash_reflog.clear();
        return predicted_lists_bit;
    }
};

} // namespace

uint32_t predict_command_effect(const git_command& command, ostrel::repository_snapshot& s,
                                prediction_context& context) {
    // A command without a prediction shows its outcome only after the rescan.
    const command_predictor predictor{s, context};
    return std::visit(
        [&predictor](const auto& payload) -> uint32_t {
            using payload_type = std::decay_t<decltype(payload)>;
            constexpr bool has_prediction =
                std::is_invocable_r_v<uint32_t, const command_predictor&, const payload_type&>;
            // The record says which commands the page predicts: each of them has its overload above,
            // and no other command has one.
            static_assert(has_prediction == git_command_records::predicted_by_the_page<payload_type>,
                          "the page predicts exactly the commands whose record says so");
            if constexpr (has_prediction)
                return predictor(payload);
            else
                return 0;
        },
        command.payload);
}
