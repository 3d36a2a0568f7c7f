// Helpers of the reload and snapshot tests: a file system that counts what it is asked, a
// repository opened on a work tree, and a snapshot written out as comparable text.
#pragma once

#include "core/base/log.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/repository/repository.h"
#include "ostrel/repository/repository_snapshot.h"
#include "support/log_capture.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace reload_test {

// The first load of a repository reads its git directory and skips the working tree; a rescan
// reads both again.
constexpr ostrel::reload_mask first_load =
    ostrel::reload_mask::git_dir | ostrel::reload_mask::working_tree | ostrel::reload_mask::skip_working_tree;
constexpr ostrel::reload_mask rescan = ostrel::reload_mask::git_dir | ostrel::reload_mask::working_tree;

// Passes every call to the real file system and counts the files read, by full path.
class counting_file_system final : public ostrel::file_system {
public:
    void list_files(substring root, substring sub, std::vector<ostrel::dir_entry>& files,
                    std::vector<substring>& directories, memory_arena& arena) override;
    void list_directory(const substring& root, const substring& sub, bool precompose_unicode,
                        std::vector<ostrel::dir_entry>& entries, memory_arena& arena) override;
    bool is_directory(substring path) override;
    bool stat(const char* path, uint64_t length, ostrel::file_stat& out) override;
    result<ostrel::mem_region_ptr> read_file(substring path, bool follow_symlinks, ostrel::read_mode mode,
                                             ostrel::size_limit limit) override;

    // How often the file was read since the last reset.
    int reads_of(const std::string& path) const;
    // The files read below `directory`, relative to it, sorted.
    std::vector<std::string> files_read_below(const std::string& directory) const;
    int listings() const { return listings_; }
    void reset();

private:
    ostrel::posix_file_system real_;
    std::map<std::string, int> reads_;
    int listings_ = 0;
};

using test_support::log_capture;

// The text without its trailing line ends.
std::string trimmed(std::string text);

// Runs a shell script in `directory` with git's isolated test environment; fails the test
// (and returns the output anyway) when it exits non-zero.
std::string sh(const std::string& directory, const std::string& script);

// A repository object for the work tree at `path` (found as the engine finds it), with no
// system or global configuration files, as the tests' git runs.
std::unique_ptr<ostrel::repository> open_work_tree(ostrel::file_system& fs, const std::string& path);

// Reloads and fails the test when the reload reports an error.
void reload(ostrel::repository& repo, ostrel::reload_mask mask);

// An object id as hex, or "0" for the zero id.
std::string hex_or_zero(const ostrel::object_id& id);

// Every field of a snapshot as text, one line per item, so that two snapshots compare with a
// readable difference. index_generation counts reads and differs between a long-lived and a
// fresh repository: it is written only when asked for.
std::string describe(const ostrel::repository_snapshot& snapshot, bool with_generation = false);

// Sets the mtime of every file below `directory` that changed in the last `recent_seconds` to a
// distinct time in the past, so that no stamp looks freshly written (racy) to the next reload.
void age_recent_files(const std::string& directory, int64_t recent_seconds = 60);

} // namespace reload_test
