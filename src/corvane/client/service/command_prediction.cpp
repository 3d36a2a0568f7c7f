// The predicted effect of each command kind on the snapshot's lists, and the two hunk commands'
// predicted index or working file with the diff it leaves.
#include "corvane/client/service/command_prediction.h"

#include "corvane/client/service/file_diff_provider.h"
#include "corvane/operations/commands/git_command.h"
#include "ostrel/objects/object_hash.h"
#include "ostrel/repository/repository_snapshot.h"

#include <algorithm>
#include <set>
#include <string>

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
    shared_file_diff diff;
    uint32_t generation = 0;
    file_diff_texts sides;
};

bool find_base_diff(const file_diff_key& key, prediction_context& context, base_diff& base) {
    if (!context.provider)
        return false;
    if (auto* predicted = context.predicted.find(key); predicted && predicted->value.diff) {
        base.diff = predicted->value.diff;
        base.generation = predicted->value.generation + 1;
    } else if (auto* loaded = context.loaded.find(key); loaded && loaded->value.result) {
        base.diff = loaded->value.result;
        base.generation = 1;
    } else {
        return false;
    }
    return context.provider->text_sides(*base.diff, base.sides);
}

predicted_side predicted_side_of(std::vector<uint8_t> bytes, character_encoding encoding, bool strip_cr) {
    predicted_side side;
    side.stats = ostrel::gather_text_stats(byte_view(bytes));
    side.bytes = std::move(bytes);
    side.encoding = encoding;
    side.strip_cr = strip_cr;
    return side;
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
    std::vector<uint8_t> old_bytes;
    std::vector<uint8_t> new_bytes;
    encode_text(base.sides.old_text, old_bytes, encoding_undefined);
    encode_text(base.sides.new_text, new_bytes, base.sides.old_text.encoding);
    const bool modes_differ = key.old_mode_kind != key.new_mode_kind;
    const std::string& path = key.path();
    std::vector<uint8_t> index_text;
    bool has_changes = false;
    if (!is_working_directory_id(key.new_id)) {
        // HEAD against the index: the chosen lines leave the index.
        apply_selected_lines(byte_view(old_bytes), byte_view(new_bytes), bounds, index_text, false);
        const ostrel::object_id blob = ostrel::hash_blob(index_text.data(), index_text.size());
        const bool strip = base.sides.new_text.line_ending_mode != 0;
        shared_file_diff diff = context.provider->replace_side(
            *base.diff, true, predicted_side_of(std::move(index_text), key.new_encoding, strip),
            context.ignore_whitespace, has_changes);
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
    const bool drop_cr = base.sides.new_text.line_ending_mode == 1;
    apply_selected_lines(byte_view(new_bytes), byte_view(old_bytes), bounds, index_text, drop_cr);
    const ostrel::object_id blob = ostrel::hash_blob(index_text.data(), index_text.size());
    shared_file_diff diff = context.provider->replace_side(
        *base.diff, false, predicted_side_of(std::move(index_text), key.old_encoding, false),
        context.ignore_whitespace, has_changes);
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
    std::vector<uint8_t> old_bytes;
    std::vector<uint8_t> new_bytes;
    encode_text(base.sides.old_text, old_bytes, encoding_undefined);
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
        default:
            break;
        }
    }
    std::vector<uint8_t> working_text;
    apply_selected_hunks(byte_view(old_bytes), byte_view(new_bytes), bounds, working_text, mode == 3);
    const ostrel::text_stats stats = ostrel::gather_text_stats(byte_view(working_text));
    const bool strip = ostrel::should_strip_cr(base.sides.old_text.stats, stats, key.newline);
    bool has_changes = false;
    shared_file_diff diff = context.provider->replace_side(
        *base.diff, true, predicted_side_of(std::move(working_text), key.old_encoding, strip),
        context.ignore_whitespace, has_changes);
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

uint32_t predict_command_effect(const git_command& command, ostrel::repository_snapshot& s,
                                prediction_context& context) {
    using k = git_command_kind;
    auto& tree = s.working_tree;
    const auto& paths = command.get<path_list_payload>().paths;
    switch (command.kind) {
    case k::stage_files:
        remove_paths(tree.unmerged_files, paths, conflict_path);
        remove_paths(tree.working_changes, paths, working_path);
        return predicted_lists_bit | predicted_unstaged_bit;
    case k::stage_all:
        tree.unmerged_files.clear();
        if (command.get<stage_all_payload>().tracked_only)
            remove_tracked(tree.working_changes);
        else
            tree.working_changes.clear();
        return predicted_lists_bit | predicted_unstaged_bit;
    case k::unstage_files:
        remove_paths(tree.staged_changes, paths, staged_path);
        return predicted_lists_bit | predicted_staged_bit;
    case k::unstage_all:
        tree.staged_changes.clear();
        return predicted_lists_bit | predicted_staged_bit;
    case k::discard_files:
    case k::delete_files:
        remove_paths(tree.working_changes, paths, working_path);
        return predicted_lists_bit;
    case k::discard_all:
        remove_tracked(tree.working_changes);
        return predicted_lists_bit;
    case k::commit:
        tree.staged_changes.clear();
        return predicted_lists_bit;
    case k::revert_abort:
    case k::merge_abort:
    case k::rebase_abort:
    case k::cherry_pick_abort:
        tree.unmerged_files.clear();
        return predicted_lists_bit;
    case k::stage_hunk: {
        const auto& hunk = command.get<hunk_selection_payload>();
        if (!predict_stage_hunk(hunk.key, hunk.bounds, s, context))
            return 0;
        return is_working_directory_id(hunk.key.new_id) ? predicted_lists_bit | predicted_unstaged_bit
                                                        : predicted_lists_bit | predicted_staged_bit;
    }
    case k::discard_hunk: {
        const auto& hunk = command.get<hunk_selection_payload>();
        return predict_discard_hunk(hunk.key, hunk.bounds, s, context) ? predicted_lists_bit : 0;
    }
    case k::drop_stash: {
        // The reflog lists the oldest stash first; stash n counts from the newest.
        auto& stashes = s.refs.stash_reflog;
        const int32_t n = command.get<stash_index_payload>().index;
        if (n < 0 || static_cast<size_t>(n) >= stashes.size())
            return 0;
        stashes.erase(stashes.end() - 1 - n);
        context.graph_stale = true;
        return predicted_lists_bit;
    }
    case k::clear_stashes:
        s.refs.stash_reflog.clear();
        return predicted_lists_bit;
    default:
        return 0;
    }
}
