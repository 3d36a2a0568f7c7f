// Helpers of the reload and snapshot tests.
#include "ostrel/support/reload_test_support.h"

#include "ostrel/layout/discovery.h"
#include "support/run_command.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <time.h>

using namespace ostrel;

namespace reload_test {

// Gives reload tests their instruments: a pass-through file system that counts requests, ways to
// build and open a work tree, and a text form of a snapshot. A file system given to open_work_tree
// goes on to the repository it creates, reload drives that repository, and describe turns a
// snapshot into lines that can be compared as strings. The counts add up across reloads until
// reset, so a test that measures one reload has to reset just before it. Problems are reported
// through gtest, so the helpers must run inside a test.
void counting_file_system::list_files(substring root, substring sub, std::vector<dir_entry>& files,
                                      std::vector<substring>& directories, memory_arena& arena) {
    ++listings_;
    real_.list_files(root, sub, files, directories, arena);
}

// Left out of the tally: listings() reflects calls to list_files alone.
void counting_file_system::list_directory(const substring& root, const substring& sub,
                                          bool precompose_unicode, std::vector<dir_entry>& entries,
                                          memory_arena& arena) {
    real_.list_directory(root, sub, precompose_unicode, entries, arena);
}

bool counting_file_system::is_directory(substring path) {
    return real_.is_directory(path);
}

bool counting_file_system::stat(const char* path, uint64_t length, file_stat& out) {
    return real_.stat(path, length, out);
}

result<mem_region_ptr> counting_file_system::read_file(substring path, bool follow_symlinks, read_mode mode,
                                                       size_limit limit) {
    // Counted before the real read, so an attempt that fails counts as well. The key is the path
    // text exactly as passed, so two spellings of one file have separate counts.
    ++reads_[path.to_string()];
    return real_.read_file(path, follow_symlinks, mode, limit);
}

int counting_file_system::reads_of(const std::string& path) const {
    // A lookup with find adds no entry for an unread path. An inserted zero would make that path
    // show up in files_read_below.
    const auto found = reads_.find(path);
    return found == reads_.end() ? 0 : found->second;
}

std::vector<std::string> counting_file_system::files_read_below(const std::string& directory) const {
    std::vector<std::string> files;
    // The slash keeps siblings apart: "/r/a" matches "/r/a/x", which is returned as "x", but not
    // "/r/ab/x". A file read several times appears once, and the order is that of the map's keys.
    const std::string prefix = directory + "/";
    for (const auto& [path, count] : reads_)
        if (path.compare(0, prefix.size(), prefix) == 0)
            files.push_back(path.substr(prefix.size()));
    return files;
}

void counting_file_system::reset() {
    reads_.clear();
    listings_ = 0;
}

std::string trimmed(std::string text) {
    // Removes any mix of trailing CR and LF but keeps other white space, so "a \r\n\n" becomes "a
    // ". Text made of nothing but line ends becomes empty.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

std::string sh(const std::string& directory, const std::string& script) {
    // With -e the script stops at the first command that fails. Otherwise the exit code would be
    // that of the last command, and an earlier failure could go unnoticed.
    const auto output =
        test_support::run_command({"sh", "-ec", script}, directory, "", test_support::git_environment());
    // A non-fatal check, because gtest's fatal assertions need a function that returns void.
    EXPECT_EQ(output.exit_code, 0) << script << "\n" << output.err;
    return output.out;
}

// Returns null after recording a test failure when no repository is found, so callers must check
// before using the result. The search is not given fs, so it adds nothing to the counts of a
// counting_file_system. The repository receives the address of fs, which therefore has to stay
// alive as long as the repository does.
std::unique_ptr<repository> open_work_tree(file_system& fs, const std::string& path) {
    auto location = open_repository(path);
    if (!location) {
        ADD_FAILURE() << "no repository at " << path;
        return nullptr;
    }
    return std::make_unique<repository>(&fs, location->git_dir, location->work_tree,
                                        location->work_tree_from_config, std::vector<config_file>{}, true);
}

void reload(repository& repo, reload_mask mask) {
    optional<error> failure;
    // The error comes back through the optional, and an empty one means success.
    repo.reload(failure, mask, nullptr);
    EXPECT_FALSE(failure.has_value()) << (failure ? failure->message : "");
}

std::string hex_or_zero(const object_id& id) {
    return object_id_is_zero(id) ? "0" : to_hex(id);
}

namespace {

std::string text_of(const atom* a) {
    return a ? a->text().to_string() : "(null)";
}

// Writes both the id held in the ref target and the id the snapshot keeps beside it, so a
// disagreement between the two is visible in the text.
void write_target(std::ostream& out, const char* name, const ref_target& target, const object_id& id) {
    out << name << " symbolic=" << target.symbolic << " target=" << target.target
        << " id=" << hex_or_zero(target.id) << " resolved=" << hex_or_zero(id) << "\n";
}

// Entries keep the order of the vector. Two snapshots with the same refs in a different order
// therefore give different text, unlike the config entries, which describe sorts.
void write_refs(std::ostream& out, const char* name, const std::vector<ref_entry>& refs) {
    for (const ref_entry& ref : refs)
        out << name << " " << ref.name.to_string() << " " << hex_or_zero(ref.id) << "\n";
}

void write_reflog(std::ostream& out, const char* name, const std::vector<reflog_entry>& log) {
    for (const reflog_entry& entry : log)
        out << name << " " << hex_or_zero(entry.old_id) << " " << hex_or_zero(entry.new_id) << " "
            << text_of(entry.name) << " <" << text_of(entry.email) << "> " << entry.time << " "
            << entry.tz_offset << " " << entry.message << "\n";
}

// A null list and an empty list stay distinguishable: null writes one "(null)" line, empty writes
// nothing.
void write_directories(std::ostream& out, const char* name, const shared_directory_list& list) {
    if (!list) {
        out << name << " (null)\n";
        return;
    }
    for (const atom* directory : *list)
        out << name << " " << text_of(directory) << "\n";
}

} // namespace

std::string describe(const repository_snapshot& s, bool with_generation) {
    std::ostringstream out;
    if (!s.config) {
        out << "config (null)\n";
    } else {
        std::vector<std::string> entries;
        s.config->for_each_entry([&](const config_entry& entry) {
            entries.push_back(entry.key + "=" + entry.value + " @" + std::to_string(entry.level));
        });
        // Sorting makes the text independent of the order in which the config visits its entries.
        // Repeated keys remain separate lines.
        std::sort(entries.begin(), entries.end());
        for (const std::string& entry : entries)
            out << "config " << entry << "\n";
    }
    // For the stores it matters here whether they are set. Their addresses would differ between
    // two repositories that are otherwise equal.
    out << "object_store " << (s.stores.objects ? "set" : "(null)") << "\n";
    out << "attribute_store " << (s.stores.attributes ? "set" : "(null)") << "\n";
    out << "working_tree_loaded " << s.working_tree.loaded << "\n";
    out << "rebase_in_progress " << s.operation.rebase_in_progress << " rebase_stopped "
        << s.operation.rebase_stopped() << "\n";
    write_target(out, "head", s.operation.head, s.operation.head_id);
    write_target(out, "cherry_pick_head", s.operation.cherry_pick_head, s.operation.cherry_pick_head_id);
    write_target(out, "revert_head", s.operation.revert_head, s.operation.revert_head_id);
    write_target(out, "rebase_head", s.operation.rebase_head, s.operation.rebase_head_id);
    for (const object_id& id : s.operation.merge_head_ids)
        out << "merge_head " << hex_or_zero(id) << "\n";
    // The brackets make an empty message, or one ending in spaces or line ends, visible in a
    // comparison.
    out << "merge_message [" << s.operation.merge_message << "]\n";
    write_refs(out, "remote_branch", s.refs.remote_branches);
    write_refs(out, "local_branch", s.refs.local_branches);
    write_refs(out, "tag", s.refs.tags);
    for (const std::string& remote : s.refs.remotes)
        out << "remote " << remote << "\n";
    for (const branch_upstream& upstream : s.refs.upstreams)
        out << "upstream " << upstream.branch << " " << upstream.upstream << "\n";
    write_reflog(out, "head_reflog", s.refs.head_reflog);
    write_reflog(out, "stash_reflog", s.refs.stash_reflog);
    if (with_generation)
        out << "index_generation " << s.working_tree.index_generation << "\n";
    // The modification time is part of the line, so touching a file between two snapshots changes
    // the text even when its content stays the same.
    for (const working_diff_entry& e : s.working_tree.working_changes)
        out << "working " << e.path << " old=" << hex_or_zero(e.old_id) << " enc=" << e.old_encoding << "/"
            << e.new_encoding << " exists=" << e.exists << " new=" << hex_or_zero(e.new_id)
            << " mtime=" << e.mtime << " stat=" << e.stat_hash << " kind=" << e.new_kind
            << " mode=" << e.old_mode << " nl=" << int(e.newline_normalisation) << " eol=" << int(e.eol_style)
            << "\n";
    for (const diff_summary_entry& e : s.working_tree.staged_changes)
        out << "staged " << e.old_path << " " << hex_or_zero(e.old_id) << " " << e.old_mode << " -> "
            << e.new_path << " " << hex_or_zero(e.new_id) << " " << e.new_mode << " enc=" << e.encoding
            << "\n";
    for (const unmerged_file& f : s.working_tree.unmerged_files)
        out << "unmerged " << f.path << " " << hex_or_zero(f.base.id) << "/" << f.base.mode << " "
            << hex_or_zero(f.ours.id) << "/" << f.ours.mode << " " << hex_or_zero(f.theirs.id) << "/"
            << f.theirs.mode << " stat=" << f.stat_hash << " enc=" << f.encoding
            << " nl=" << int(f.newline_normalisation) << " eol=" << int(f.eol_style) << "\n";
    for (const submodule_state& m : s.working_tree.submodules)
        out << "submodule " << m.name << " " << m.path << " " << m.head_text << " " << hex_or_zero(m.head_id)
            << " " << m.changed_count << "/" << m.untracked_count << " loaded=" << m.loaded
            << " in_modules=" << m.git_dir_in_modules << " on_branch=" << m.on_branch << "\n";
    write_directories(out, "git_dir_directory", s.directories.git_dir);
    write_directories(out, "common_dir_directory", s.directories.common_dir);
    write_directories(out, "working_tree_directory", s.directories.working_tree);
    write_directories(out, "submodule_directory", s.directories.submodules);
    for (const std::string& path : s.working_tree.ignored_directories)
        out << "ignored_directory " << path << "\n";
    for (const std::string& path : s.working_tree.ignored_files)
        out << "ignored_file " << path << "\n";
    for (const std::string& alternate : s.stores.alternates)
        out << "alternate " << alternate << "\n";
    out << "symlinks_disabled " << s.core.symlinks_disabled << "\n";
    out << "ignore_case " << s.core.ignore_case << " file_mode_ignored " << s.core.file_mode_ignored
        << " precompose_unicode " << s.core.precompose_unicode << "\n";
    return out.str();
}

// Stamps the recently changed regular files below the directory with one shared time per call. The
// counter lives as long as the process, so later calls choose other nanoseconds.
void age_recent_files(const std::string& directory, int64_t recent_seconds) {
    static int64_t calls = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // An hour back, a millisecond apart per call, and never a whole second.
    ++calls;
    timespec old{};
    old.tv_sec = now.tv_sec - 3600;
    // The first call gives 1000123 ns and the second 2000123 ns. At call 1000 the sum is
    // 1000000123, which wraps to 123: still within the range of tv_nsec and still not zero.
    old.tv_nsec = static_cast<long>((calls * 1000000 + 123) % 1000000000);
    for (const auto& item : std::filesystem::recursive_directory_iterator(directory)) {
        struct stat status {};
        // lstat looks at a link itself rather than its target, so symbolic links are skipped along
        // with directories, and so are entries that cannot be examined.
        if (lstat(item.path().c_str(), &status) != 0 || !S_ISREG(status.st_mode))
            continue;
        // With the default window of 60 seconds, files aged by an earlier call are already an hour
        // old and keep the stamp they got then. A window above 3600 would stamp them again.
        if (status.st_mtim.tv_sec < now.tv_sec - recent_seconds)
            continue;
        // The pair sets access time and modification time alike. A failed assertion returns from
        // the function and leaves the remaining files as they were.
        const timespec times[2] = {old, old};
        ASSERT_EQ(utimensat(AT_FDCWD, item.path().c_str(), times, 0), 0) << item.path();
    }
}

} // namespace reload_test
