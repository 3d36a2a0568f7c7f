// Reading HEAD, the operation heads, MERGE_HEAD, MERGE_MSG and the rebase "done" list into the
// repository. Every reader leaves the empty value behind when its file is missing or unreadable.
#include "ostrel/repository/operation_state.h"

namespace ostrel {

namespace {

constexpr size_t hex_id_length = 40;

// The content of a file each worktree keeps for itself (MERGE_MSG, MERGE_HEAD, the rebase
// state): from the git directory only, so that a linked worktree never shows the main worktree's
// operation. Null when it cannot be read.
mem_region_ptr read_state_file(file_system& fs, const repository_paths& paths, substring name,
                               bool follow_symlinks) {
    auto read = read_repository_file(fs, paths.git_dir, substring(), name, follow_symlinks, nullptr);
    if (!read.ok())
        return nullptr;
    return std::move(read.value());
}

} // namespace

void read_merge_message(file_system& fs, const repository_paths& paths, operation_state& operation) {
    operation.merge_message.clear();
    const mem_region_ptr content = read_state_file(fs, paths, "MERGE_MSG", true);
    if (content)
        operation.merge_message = content->bytes().to_string();
}

void resolve_head(file_system& fs, const repository_paths& paths, const packed_refs& packed,
                  const file_stat& packed_stamp, operation_state& operation,
                  std::vector<tracked_file>& head_files) {
    head_files.clear();
    operation.head_id = resolve_ref_file("HEAD", fs, paths.git_dir, paths.common_dir, &operation.head,
                                         &head_files, packed.local_branches, packed_stamp);
}

void read_merge_heads(file_system& fs, const repository_paths& paths, operation_state& operation) {
    std::vector<object_id> heads;
    const mem_region_ptr content = read_state_file(fs, paths, "MERGE_HEAD", true);
    if (content) {
        substring rest = content->bytes();
        while (!rest.empty()) {
            const char* line_end = rest.find_char('\n');
            const substring line(rest.begin, line_end ? line_end : rest.end);
            // A line ending in CR is 41 bytes long and so is skipped like any other length.
            if (line.length() == hex_id_length)
                heads.push_back(parse_hex_id(line.begin));
            rest = substring(line_end ? line_end + 1 : rest.end, rest.end);
        }
    }
    operation.merge_head_ids = std::move(heads);
}

void resolve_operation_head(file_system& fs, const repository_paths& paths, const packed_refs& packed,
                            const file_stat& packed_stamp, const char* name, ref_target& record,
                            object_id& id) {
    id = resolve_ref_file(name, fs, paths.git_dir, paths.common_dir, &record, nullptr, packed.local_branches,
                          packed_stamp);
}

void read_rebase_break_pending(file_system& fs, const repository_paths& paths, operation_state& operation) {
    operation.rebase_break_pending = false;
    const mem_region_ptr content = read_state_file(fs, paths, "rebase-merge/done", false);
    if (!content)
        return;
    substring text = content->bytes();
    // A trailing LF ends the last line; it does not start an empty one. Empty lines before it
    // are passed over to reach the last step that was done.
    while (!text.empty()) {
        if (text.end[-1] == '\n') {
            --text.end;
            continue;
        }
        const char* previous_end = text.rfind('\n');
        const substring last(previous_end ? previous_end + 1 : text.begin, text.end);
        operation.rebase_break_pending = last.length() >= 5 && last.starts_with("break");
        return;
    }
}

} // namespace ostrel
