// Reading HEAD, the operation heads, MERGE_HEAD, MERGE_MSG and the rebase "done" list into the
// repository. Every reader leaves the empty value behind when its file is missing or unreadable.
#include "ostrel/repository/operation_state.h"

#include "ostrel/repository/repository.h"

namespace ostrel {

namespace {

constexpr size_t hex_id_length = 40;

// The content of a file each worktree keeps for itself (MERGE_MSG, MERGE_HEAD, the rebase
// state): from the git directory only, so that a linked worktree never shows the main worktree's
// operation. Null when it cannot be read.
mem_region_ptr read_state_file(repository& repo, substring name, bool follow_symlinks) {
    auto read = read_repository_file(*repo.fs, repo.git_dir, substring(), name, follow_symlinks, nullptr);
    if (!read.ok())
        return nullptr;
    return std::move(read.value());
}

} // namespace

void read_merge_message(repository& repo) {
    repo.merge_message.clear();
    const mem_region_ptr content = read_state_file(repo, "MERGE_MSG", true);
    if (content)
        repo.merge_message = content->bytes().to_string();
}

void resolve_head(repository& repo) {
    repo.head_files.clear();
    repo.head_id = resolve_ref_file("HEAD", *repo.fs, repo.git_dir, repo.common_dir, &repo.head,
                                    &repo.head_files, repo.packed.local_branches, repo.packed_refs_stat);
}

void read_merge_heads(repository& repo) {
    std::vector<object_id> heads;
    const mem_region_ptr content = read_state_file(repo, "MERGE_HEAD", true);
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
    repo.merge_head_ids = std::move(heads);
}

void resolve_operation_head(repository& repo, const char* name, ref_target& record, object_id& id) {
    id = resolve_ref_file(name, *repo.fs, repo.git_dir, repo.common_dir, &record, nullptr,
                          repo.packed.local_branches, repo.packed_refs_stat);
}

void read_rebase_break_pending(repository& repo) {
    repo.rebase_break_pending = false;
    const mem_region_ptr content = read_state_file(repo, "rebase-merge/done", false);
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
        repo.rebase_break_pending = last.length() >= 5 && last.starts_with("break");
        return;
    }
}

} // namespace ostrel
