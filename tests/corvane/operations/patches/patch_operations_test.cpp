// The hunk and line operations against repositories git made: staging, unstaging and discarding
// chosen lines, cherry-picking and reverting files and lines of a commit, saving a patch; line
// ends, stale selections, an explicit git directory, and paths or links that lead elsewhere.
#include "corvane/operations/commands/git_command.h"
#include "corvane/operations/patches/patch_operations.h"
#include "corvane/operations/patches/temporary_patch.h"
#include "corvane/operations/support/git_command_of_kind.h"
#include "ostrel/diff/patch_text.h"

#include "../source/source_test_support.h"
#include "support/delivery_pump.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using k = git_command_kind;
using lines = std::vector<std::string>;
using bounds_list = std::vector<diff_line_bounds>;
using test_support::command_log;
using test_support::git_repository;
using test_support::logging_events;
using test_support::pump_until;
using test_support::source_harness;

// The last line gets its end too, so the result closes with a line end and an empty list gives an
// empty string. Passing "\r\n" as the end gives the CRLF form of the same lines.
std::string joined_lines(const lines& text, const std::string& end = "\n") {
    std::string out;
    for (const std::string& line : text)
        out += line + end;
    return out;
}

// The committed file: 30 numbered lines.
lines base_lines() {
    lines text;
    for (int i = 1; i <= 30; ++i)
        text.push_back("line " + std::to_string(i));
    return text;
}

// Three changes far enough apart to be three hunks: line 3 replaced, lines 13-14 replaced by
// three lines, line 26 deleted.
lines changed_lines() {
    lines text = base_lines();
    text[2] = "LINE 3 changed";
    text.erase(text.begin() + 12, text.begin() + 14);
    text.insert(text.begin() + 12, {"new 13a", "new 13b", "new 13c"});
    text.erase(text.begin() + 26);
    return text;
}

// The hunks of the change above, first range in the committed text, second in the changed one.
const diff_line_bounds hunk_a{2, 3, 2, 3};
const diff_line_bounds hunk_b{12, 14, 12, 15};
// A deletion has an empty second range. It stands at 26, not 25, because hunk_b made the changed
// text one line longer before this point.
const diff_line_bounds hunk_c{25, 26, 26, 26};

diff_line_bounds exchanged(diff_line_bounds bound) {
    return {bound.second_begin, bound.second_end, bound.first_begin, bound.first_end};
}

// Keeps the order of the list, so bounds that ascend on one side still ascend on the other, as
// with_selection needs.
bounds_list exchanged(const bounds_list& list) {
    bounds_list out;
    for (const diff_line_bounds& bound : list)
        out.push_back(exchanged(bound));
    return out;
}

// The rebuilt file computed apart from the operations: the base with each bound's first range
// replaced by the source's second range, done on line lists from the last bound back.
lines with_selection(lines base, const lines& source, const bounds_list& bounds) {
    for (auto bound = bounds.rbegin(); bound != bounds.rend(); ++bound) {
        base.erase(base.begin() + long(bound->first_begin), base.begin() + long(bound->first_end));
        // Either range may be empty: an empty first range makes this a pure insertion, an empty
        // second one a pure deletion.
        base.insert(base.begin() + long(bound->first_begin), source.begin() + long(bound->second_begin),
                    source.begin() + long(bound->second_end));
    }
    return base;
}

// A version of the file as the diff views decode it (ASCII text): cr_removed drops every CR,
// normalised turns CRLF into LF.
decoded_text decoded_of(const std::string& bytes, decoded_line_endings mode) {
    decoded_text text;
    std::string kept;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With normalised, a CR that no LF follows is kept: "a\r\nb\rc" becomes "a\nb\rc", while
        // cr_removed makes it "a\nbc".
        if (bytes[i] == '\r' &&
            (mode == decoded_line_endings::cr_removed ||
             (mode == decoded_line_endings::normalised && i + 1 < bytes.size() && bytes[i + 1] == '\n')))
            continue;
        kept += bytes[i];
    }
    // One code point per byte, which is right for ASCII only.
    auto points = std::make_shared<std::vector<uint32_t>>(kept.begin(), kept.end());
    // The decoded text must end in a line feed. One that lacks it, or is empty, gets one, and the
    // flag records that the file itself has none there.
    if (points->empty() || points->back() != '\n') {
        points->push_back('\n');
        text.newline_added = true;
    }
    // A zero closes the text, after the last line feed.
    points->push_back(0);
    text.text = points;
    // Statistics and size come from the raw bytes, not from the kept ones, so the dropped CRs
    // still count in them.
    text.stats = ostrel::gather_text_stats(bytes);
    text.byte_size = bytes.size();
    text.line_ending_mode = mode;
    return text;
}

// Looks only at the top level of the git directory. The tests compare the result with an empty
// list to show that an operation removed its temporary patch.
std::vector<std::string> patch_files_in(const std::string& git_dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(git_dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(".corvane_", 0) == 0)
            names.push_back(name);
    }
    return names;
}

std::vector<environment_variable> isolated_environment() {
    std::vector<environment_variable> pairs;
    for (const std::string& entry : test_support::git_environment()) {
        // Splits at the first equals sign, so a value that has another one in it stays whole.
        const size_t equals = entry.find('=');
        pairs.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    return pairs;
}

class patch_operations : public ::testing::Test {
protected:
    std::unique_ptr<source_harness> open(const git_repository& repository) {
        return open(test_support::location_of(repository));
    }
    // The settings get the test environment before any command can run, so the git the program
    // starts sees the same isolated configuration as the git the tests call.
    std::unique_ptr<source_harness> open(const ostrel::repository_location& location) {
        auto harness = std::make_unique<source_harness>(location);
        harness->settings.git_env = isolated_environment();
        // The object store learns of loose objects from a rescan, as it does in the program.
        harness->rescan();
        return harness;
    }

    // Sends a command through the source as the program does and waits until its events report the
    // end. The log is shared with the event sink, so it stays valid whichever of the two lets go
    // first. A failed command returns normally too; callers check the result.
    static std::shared_ptr<command_log> run(source_harness& harness, const git_command& command,
                                            const file_diff_texts& texts = {}) {
        auto log = std::make_shared<command_log>();
        harness.source->run_command(command, texts, std::make_unique<logging_events>(log));
        EXPECT_TRUE(pump_until(harness.runner, [&] { return log->finished; }));
        return log;
    }

    // The committed file with the three changes in the work tree (and, with `staged`, the index).
    static void changed_repository(const git_repository& repository, const std::string& end = "\n",
                                   bool staged = false) {
        repository.write("f.txt", joined_lines(base_lines(), end));
        repository.commit_all("base");
        repository.write("f.txt", joined_lines(changed_lines(), end));
        if (staged)
            repository.git({"add", "f.txt"});
    }

    // The committed LF file with the changed one in the work tree in CRLF.
    static void crlf_work_tree_over_lf_index(const git_repository& repository) {
        repository.write("f.txt", joined_lines(base_lines()));
        repository.commit_all("base");
        repository.write("f.txt", joined_lines(changed_lines(), "\r\n"));
    }

    // The two sides as the diff views decode them.
    static file_diff_texts texts_of(const std::string& old_bytes, decoded_line_endings old_mode,
                                    const std::string& new_bytes, decoded_line_endings new_mode) {
        // Text and line-end mode are given for each side, because the index and the work tree can
        // differ in their line ends.
        file_diff_texts texts;
        texts.old_text = decoded_of(old_bytes, old_mode);
        texts.new_text = decoded_of(new_bytes, new_mode);
        return texts;
    }
    static file_diff_texts changed_texts() {
        return texts_of(joined_lines(base_lines()), decoded_line_endings::kept, joined_lines(changed_lines()),
                        decoded_line_endings::kept);
    }

    // Describes the diff between index and work tree: the old side is the blob staged now, the new
    // side the marker id for the working directory. The blob id is read once, so a key taken
    // before a later "git add" goes stale.
    static file_diff_key work_tree_key(const git_repository& repository) {
        file_diff_key key;
        key.old_path = key.new_path = "f.txt";
        key.old_id = test_support::id_of(repository, ":f.txt");
        key.new_id = working_directory_id();
        return key;
    }

    static git_command hunk_command(k kind, const file_diff_key& key, const bounds_list& bounds) {
        git_command command = default_git_command(kind);
        std::visit(
            [&](auto& payload) {
                // The visitor is compiled for each payload type, so the check leaves out those
                // without bounds. A kind with such a payload would come back with its defaults and
                // no key.
                if constexpr (requires { payload.bounds; }) {
                    payload.key = key;
                    payload.bounds = bounds;
                }
            },
            command.payload);
        return command;
    }
};

TEST_F(patch_operations, staging_chosen_lines_stages_what_git_apply_makes_of_the_same_selection) {
    struct selection {
        const char* name;
        bounds_list bounds;
    } const selections[] = {
        {"first hunk", {hunk_a}},
        {"middle hunk", {hunk_b}},
        {"first and last hunks", {hunk_a, hunk_c}},
        {"one replaced line of a hunk", {{12, 13, 12, 13}}},
        {"one inserted line alone", {{14, 14, 14, 15}}},
        {"every hunk", {hunk_a, hunk_b, hunk_c}},
    };
    for (const selection& chosen : selections) {
        // Twins with the same content: the program stages in one, git apply in the other, and
        // their indexes must come out alike.
        git_repository ours, theirs;
        changed_repository(ours);
        changed_repository(theirs);
        const std::string expected =
            joined_lines(with_selection(base_lines(), changed_lines(), chosen.bounds));

        // git's own patch for the same selection, made from a file the test wrote, applied to the twin's
        // index.
        theirs.write("f.txt", expected);
        // The patch is stored beside the repository, not in it, so it does not turn up as an
        // untracked file.
        theirs.write("../selection.patch", theirs.git({"diff", "--", "f.txt"}));
        // The work tree goes back to the full change, so the twins differ in nothing but how their
        // index is reached.
        theirs.write("f.txt", joined_lines(changed_lines()));
        theirs.git({"apply", "--cached", "../selection.patch"});

        auto harness = open(ours);
        const file_diff_texts texts = changed_texts();
        const auto log =
            run(*harness, hunk_command(k::stage_hunk, work_tree_key(ours), chosen.bounds), texts);
        ASSERT_TRUE(log->result.success) << chosen.name << ": " << log->result.message << log->output;
        EXPECT_EQ(log->events, (lines{"started", "finished"})) << chosen.name;
        // This listing holds mode and blob id, so equal output means the staged files agree to the
        // byte.
        EXPECT_EQ(ours.git({"ls-files", "-s"}), theirs.git({"ls-files", "-s"})) << chosen.name;
        EXPECT_EQ(ours.git({"diff", "--cached"}), theirs.git({"diff", "--cached"})) << chosen.name;
        // Checked against the list computed by the test as well, so a mistake shared with git
        // apply's side would still show.
        EXPECT_EQ(ours.git({"show", ":f.txt"}), expected) << chosen.name;
        // Staging may touch the index only; the work tree keeps all three changes.
        EXPECT_EQ(test_support::read_file(ours / "f.txt"), joined_lines(changed_lines())) << chosen.name;
        EXPECT_EQ(patch_files_in(ours / ".git"), lines{}) << chosen.name;
    }
}

TEST_F(patch_operations, unstaging_and_discarding_take_the_chosen_lines_back) {
    struct selection {
        const char* name;
        bounds_list bounds; // as the diff of the committed and the changed file gives them
    } const selections[] = {
        {"first hunk", {hunk_a}},
        {"middle and last hunks", {hunk_b, hunk_c}},
        {"every hunk", {hunk_a, hunk_b, hunk_c}},
    };
    for (const selection& chosen : selections) {
        // The views exchange the ranges for both commands: the base is the diff's new side.
        const bounds_list bounds = exchanged(chosen.bounds);
        const std::string expected = joined_lines(with_selection(changed_lines(), base_lines(), bounds));

        git_repository staged;
        changed_repository(staged, "\n", true);
        auto harness = open(staged);
        file_diff_key key = work_tree_key(staged);
        // For unstaging, the diff lies between HEAD and the index, so both ids of the work tree
        // key are replaced.
        key.old_id = test_support::id_of(staged, "HEAD:f.txt");
        key.new_id = test_support::id_of(staged, ":f.txt");
        const file_diff_texts texts = changed_texts();
        // Unstaging has no kind of its own: it is stage_hunk with exchanged bounds and a key whose
        // new side is the index blob.
        auto log = run(*harness, hunk_command(k::stage_hunk, key, bounds), texts);
        ASSERT_TRUE(log->result.success) << chosen.name << ": " << log->result.message << log->output;
        EXPECT_EQ(staged.git({"show", ":f.txt"}), expected) << "unstage " << chosen.name;
        // Unstaging must leave the work tree as it was, changes included.
        EXPECT_EQ(test_support::read_file(staged / "f.txt"), joined_lines(changed_lines())) << chosen.name;

        git_repository working;
        changed_repository(working);
        harness = open(working);
        // The same texts serve here, since the index holds the base and the work tree the changed
        // file.
        log = run(*harness, hunk_command(k::discard_hunk, work_tree_key(working), bounds), texts);
        ASSERT_TRUE(log->result.success) << chosen.name << ": " << log->result.message << log->output;
        EXPECT_EQ(test_support::read_file(working / "f.txt"), expected) << "discard " << chosen.name;
        // The index still equals HEAD, so the discard reached the work tree alone.
        EXPECT_EQ(working.git({"diff", "--cached"}), "") << chosen.name;
        EXPECT_EQ(patch_files_in(working / ".git"), lines{}) << chosen.name;
    }
}

TEST_F(patch_operations, line_ends_survive_staging_and_discarding) {
    // A CRLF work tree over an LF index (the diff removed the work tree's CRs): staged lines
    // reach the index with LF alone.
    {
        git_repository repository;
        crlf_work_tree_over_lf_index(repository);
        auto harness = open(repository);
        // Old and new are both plain LF text after decoding, so only the real changes differ; that
        // the work tree has CRs shows only in the mode and the statistics.
        const file_diff_texts texts =
            texts_of(joined_lines(base_lines()), decoded_line_endings::kept,
                     joined_lines(changed_lines(), "\r\n"), decoded_line_endings::cr_removed);
        const bounds_list all = {hunk_a, hunk_b, hunk_c};
        const auto log = run(*harness, hunk_command(k::stage_hunk, work_tree_key(repository), all), texts);
        ASSERT_TRUE(log->result.success) << log->result.message << log->output;
        EXPECT_EQ(repository.git({"show", ":f.txt"}), joined_lines(changed_lines()));
        // The work tree keeps its CRLF ends although the index received LF.
        EXPECT_EQ(test_support::read_file(repository / "f.txt"), joined_lines(changed_lines(), "\r\n"));
    }
    // A text committed with CRLF, decoded to LF on both sides: the index keeps its CRLF lines.
    {
        git_repository repository;
        changed_repository(repository, "\r\n");
        auto harness = open(repository);
        const file_diff_texts texts =
            texts_of(joined_lines(base_lines(), "\r\n"), decoded_line_endings::normalised,
                     joined_lines(changed_lines(), "\r\n"), decoded_line_endings::normalised);
        const auto log =
            run(*harness, hunk_command(k::stage_hunk, work_tree_key(repository), {hunk_b}), texts);
        ASSERT_TRUE(log->result.success) << log->result.message << log->output;
        // The three inserted lines must carry CRLF too, or the index would end up with mixed line
        // ends.
        EXPECT_EQ(repository.git({"show", ":f.txt"}),
                  joined_lines(with_selection(base_lines(), changed_lines(), {hunk_b}), "\r\n"));
    }
    // Discarding in a CRLF work tree over an LF index: restored lines get a CR only where the
    // configured line end is CRLF; the native one is LF here.
    struct discard_case {
        ostrel::eol_style eol;
        std::string restored_line;
    } const cases[] = {{ostrel::eol_style::crlf, "line 3\r\n"}, {ostrel::eol_style::native, "line 3\n"}};
    for (const discard_case& c : cases) {
        git_repository repository;
        crlf_work_tree_over_lf_index(repository);
        auto harness = open(repository);
        file_diff_texts texts =
            texts_of(joined_lines(base_lines()), decoded_line_endings::kept,
                     joined_lines(changed_lines(), "\r\n"), decoded_line_endings::cr_removed);
        // Both inputs to the choice are set by hand: the configured line end travels with the
        // texts, the normalisation with the key.
        texts.eol = c.eol;
        file_diff_key key = work_tree_key(repository);
        key.newline = ostrel::newline_normalisation::text_set;
        const auto log = run(*harness, hunk_command(k::discard_hunk, key, {exchanged(hunk_a)}), texts);
        ASSERT_TRUE(log->result.success) << log->result.message << log->output;
        lines expected = changed_lines();
        std::string bytes = joined_lines(expected, "\r\n");
        bytes.replace(bytes.find("LINE 3 changed\r\n"), 16, c.restored_line);
        EXPECT_EQ(test_support::read_file(repository / "f.txt"), bytes) << int(c.eol);
    }
}

TEST_F(patch_operations, selections_that_do_not_fit_or_change_nothing_fail_and_leave_no_patch_file) {
    git_repository repository;
    changed_repository(repository);
    auto harness = open(repository);
    const file_diff_texts texts = changed_texts();
    // Texts and key are taken before the index moves on, as a view opened earlier would hold them.
    const file_diff_key key = work_tree_key(repository);

    // The index changed after the diff was loaded: the patch no longer fits.
    lines moved = base_lines();
    moved[2] = "line 3 staged meanwhile";
    repository.write("f.txt", joined_lines(moved));
    repository.git({"add", "f.txt"});
    // The work tree gets its changes back, which leaves the index as the only thing that moved.
    repository.write("f.txt", joined_lines(changed_lines()));
    auto log = run(*harness, hunk_command(k::stage_hunk, key, {hunk_a}), texts);
    EXPECT_FALSE(log->result.success);
    EXPECT_EQ(log->result.message, "git failed with exit code 1");
    // The result carries just the exit code; git's own reason arrives through the output.
    EXPECT_NE(log->output.find("patch does not apply"), std::string::npos) << log->output;
    EXPECT_EQ(log->events, (lines{"started", "finished"}));
    // A patch that does not fit must leave the index as the other staging made it.
    EXPECT_EQ(repository.git({"show", ":f.txt"}), joined_lines(moved));

    // With no bounds the rebuilt text equals the base, so there is nothing to make a patch from.
    log = run(*harness, hunk_command(k::stage_hunk, key, {}), texts);
    EXPECT_EQ(log->result.message, "Failed to apply patch: no modified lines selected");
    // Here the bounds are good but the texts are empty, so the selected lines cannot be found.
    log = run(*harness, hunk_command(k::discard_hunk, key, {hunk_a}), file_diff_texts{});
    EXPECT_EQ(log->result.message, "Error: cannot find selected data to modify.");
    // Checked after all three failures: none of them changed the work tree or left a patch behind.
    EXPECT_EQ(test_support::read_file(repository / "f.txt"), joined_lines(changed_lines()));
    EXPECT_EQ(patch_files_in(repository / ".git"), lines{});
}

TEST_F(patch_operations, a_link_planted_at_the_patch_name_is_left_alone) {
    git_repository repository;
    changed_repository(repository);
    const std::string expected = joined_lines(with_selection(base_lines(), changed_lines(), {hunk_a}));
    // The name is worked out in advance from the patch the operation will build for this
    // selection. It matches only if the paths, the base and the rebuilt text are the same as the
    // operation's own.
    const std::string planted =
        repository /
        (".git/.corvane_" +
         patch_hash_text(ostrel::build_patch("f.txt", "f.txt", joined_lines(base_lines()), expected)) +
         ".patch");
    const std::string target = repository.folder() / "target";
    // Known content behind the link: a patch written through it would replace this text.
    test_support::write_file(target, "not yours\n");
    ASSERT_EQ(symlink(target.c_str(), planted.c_str()), 0);

    auto harness = open(repository);
    const file_diff_texts texts = changed_texts();
    const auto log = run(*harness, hunk_command(k::stage_hunk, work_tree_key(repository), {hunk_a}), texts);
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    // Staging still works with the expected name taken.
    EXPECT_EQ(repository.git({"show", ":f.txt"}), expected);
    EXPECT_EQ(test_support::read_file(target), "not yours\n");
    // The link must also survive the clean-up, which may remove only what the operation itself
    // made.
    EXPECT_TRUE(std::filesystem::is_symlink(planted));
    EXPECT_EQ(patch_files_in(repository / ".git").size(), 1u); // the planted link alone
}

TEST_F(patch_operations, an_explicit_git_directory_reaches_git_apply) {
    git_repository repository;
    changed_repository(repository);
    // The blob id is looked up while .git is still in its usual place; after the move a plain git
    // call in the work tree would not find the repository.
    const file_diff_key key = work_tree_key(repository);
    const std::string git_dir = repository.folder() / "elsewhere.git";
    // No .git remains in the work tree, so git apply can succeed only if it is told where the
    // directory is.
    std::filesystem::rename(repository / ".git", git_dir);
    // Written into the moved configuration, so that git run with this directory knows which work
    // tree belongs to it.
    test_support::git_ok(repository.path(),
                         {"--git-dir=" + git_dir, "config", "core.worktree", repository.path()});
    ostrel::repository_location location;
    location.git_dir = git_dir;
    location.work_tree = repository.path();
    location.work_tree_from_config = true;
    auto harness = open(location);
    const file_diff_texts texts = changed_texts();
    const auto log = run(*harness, hunk_command(k::stage_hunk, key, {hunk_c}), texts);
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    EXPECT_EQ(test_support::git_ok(repository.path(), {"--git-dir=" + git_dir, "show", ":f.txt"}),
              joined_lines(with_selection(base_lines(), changed_lines(), {hunk_c})));
    // Looks in the moved directory, where a temporary patch would now lie.
    EXPECT_EQ(patch_files_in(git_dir), lines{});
}

// A history whose second commit modifies m.txt in two places, deletes d.txt and adds a.txt.
struct commit_history {
    // Builds both commits and records their names. The two changes in m.txt are at indexes 1 and
    // 20, far enough apart to be separate hunks, so tests can pick {1, 2, 1, 2} or {20, 21, 20,
    // 21} alone.
    commit_history() {
        repository.write("m.txt", joined_lines(base_lines()));
        repository.write("d.txt", "deleted\nfile\n");
        repository.commit_all("base");
        lines modified = base_lines();
        modified[1] = "second changed";
        modified[20] = "twenty-first changed";
        repository.write("m.txt", joined_lines(modified));
        std::filesystem::remove(repository / "d.txt");
        repository.write("sub/a.txt", "added 1\nadded 2\nadded 3\n");
        repository.commit_all("change");
        // Cuts off the line end git prints after the 40 hex digits.
        change_commit = repository.git({"rev-parse", "HEAD"}).substr(0, 40);
        // A revision built on the full id, not on HEAD, so it still names the base after a test
        // checks out another commit.
        base_commit = change_commit + "~1";
    }
    // A path the commit does not have gives the zero id instead of a test failure. That is how an
    // added file gets its empty old side and a deleted one its empty new side.
    ostrel::object_id blob(const std::string& revision) const {
        const auto found = test_support::git(repository.path(), {"rev-parse", "--verify", "-q", revision});
        if (found.exit_code != 0)
            return ostrel::object_id{};
        return test_support::id_of(repository, revision);
    }
    file_change change_of(const std::string& path) const {
        return {blob(base_commit + ":" + path), blob(change_commit + ":" + path), path, path};
    }
    // The same two blobs as change_of, in the form the hunk commands take.
    file_diff_key key_of(const std::string& path) const {
        file_diff_key key;
        key.old_path = key.new_path = path;
        key.old_id = blob(base_commit + ":" + path);
        key.new_id = blob(change_commit + ":" + path);
        return key;
    }
    std::string at(const std::string& revision) const { return repository.git({"show", revision}); }
    git_repository repository;
    std::string change_commit, base_commit;
};

git_command file_command(k kind, const file_change& change) {
    git_command command = default_git_command(kind);
    std::visit(
        [&](auto& payload) {
            // Picks out the payloads that describe one file's change. The fields named after
            // commits receive blob ids here, zero where the file is absent on that side.
            if constexpr (requires { payload.to_path; }) {
                payload.from_commit = change.old_blob;
                payload.to_commit = change.new_blob;
                payload.from_path = change.old_path;
                payload.to_path = change.new_path;
            }
        },
        command.payload);
    return command;
}

TEST_F(patch_operations, cherry_picking_and_reverting_files_follow_the_commit) {
    commit_history history;
    const git_repository& repository = history.repository;
    auto harness = open(repository);

    // Back at the base, the commit's three changes are picked one file at a time.
    repository.git({"checkout", "-q", "HEAD~1"});
    // One file of each sort: modified, deleted and added.
    for (const char* path : {"m.txt", "d.txt", "sub/a.txt"}) {
        const auto log = run(*harness, file_command(k::cherry_pick_file, history.change_of(path)));
        ASSERT_TRUE(log->result.success) << path << ": " << log->result.message << log->output;
        // Picking whole files is silent on success, unlike picking chosen lines, which prints a
        // message.
        EXPECT_EQ(log->output, "") << path;
    }
    EXPECT_EQ(test_support::read_file(repository / "m.txt"), history.at(history.change_commit + ":m.txt"));
    // The new blob of d.txt is zero, so picking its change means removing the file.
    EXPECT_FALSE(std::filesystem::exists(repository / "d.txt"));
    EXPECT_EQ(test_support::read_file(repository / "sub/a.txt"),
              history.at(history.change_commit + ":sub/a.txt"));

    // At the commit, reverting each file brings the base back.
    repository.git({"checkout", "-q", "-f", history.change_commit});
    repository.git({"clean", "-qfd"});
    for (const char* path : {"m.txt", "d.txt", "sub/a.txt"}) {
        const auto log = run(*harness, file_command(k::revert_file, history.change_of(path)));
        ASSERT_TRUE(log->result.success) << path << ": " << log->result.message << log->output;
    }
    EXPECT_EQ(test_support::read_file(repository / "m.txt"), history.at(history.base_commit + ":m.txt"));
    EXPECT_EQ(test_support::read_file(repository / "d.txt"), history.at(history.base_commit + ":d.txt"));
    // The old blob is zero here, so reverting the addition takes the file away.
    EXPECT_FALSE(std::filesystem::exists(repository / "sub/a.txt"));
    EXPECT_EQ(patch_files_in(repository / ".git"), lines{});
}

TEST_F(patch_operations, cherry_picking_and_reverting_chosen_lines_of_a_commit) {
    commit_history history;
    const git_repository& repository = history.repository;
    auto harness = open(repository);
    lines picked = base_lines();
    picked[20] = "twenty-first changed";

    repository.git({"checkout", "-q", "HEAD~1"});
    // No texts are passed; the blob ids in the key are enough for the operation to find both
    // sides.
    auto log = run(*harness, hunk_command(k::cherry_pick_hunk, history.key_of("m.txt"), {{20, 21, 20, 21}}));
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    EXPECT_EQ(log->output, "Cherry picked successfully");
    EXPECT_EQ(test_support::read_file(repository / "m.txt"), joined_lines(picked));
    // Chosen lines of a file the commit added: the file is made with those lines only.
    log = run(*harness, hunk_command(k::cherry_pick_hunk, history.key_of("sub/a.txt"), {{0, 0, 1, 3}}));
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    EXPECT_EQ(log->output, "Cherry picked successfully");
    // The range 1 to 3 leaves out index 0, so "added 1" is missing.
    EXPECT_EQ(test_support::read_file(repository / "sub/a.txt"), "added 2\nadded 3\n");
    // Again, now that the work tree has a file of that name the commit's parent lacks.
    log = run(*harness, hunk_command(k::cherry_pick_hunk, history.key_of("sub/a.txt"), {{0, 0, 0, 1}}));
    EXPECT_EQ(log->result.message, "Error: The file already exists in the working directory.");
    // The refusal comes before any write, so the lines picked earlier are still there alone.
    EXPECT_EQ(test_support::read_file(repository / "sub/a.txt"), "added 2\nadded 3\n");
    // Chosen lines of a deleted file: all of them empty the file, which then goes.
    log = run(*harness, hunk_command(k::cherry_pick_hunk, history.key_of("d.txt"), {{0, 2, 0, 0}}));
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    EXPECT_FALSE(std::filesystem::exists(repository / "d.txt"));

    repository.git({"checkout", "-q", "-f", history.change_commit});
    repository.git({"clean", "-qfd"});
    // The bounds are given as the commit's diff has them, not exchanged as for a discard; the
    // revert turns them round itself.
    log = run(*harness, hunk_command(k::revert_hunk, history.key_of("m.txt"), {{1, 2, 1, 2}}));
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    EXPECT_EQ(log->output, "Reverted successfully");
    EXPECT_EQ(test_support::read_file(repository / "m.txt"), joined_lines(picked));
    // A selection that does not fit the work tree any more.
    log = run(*harness, hunk_command(k::revert_hunk, history.key_of("m.txt"), {{1, 2, 1, 2}}));
    EXPECT_EQ(log->result.message, "git failed with exit code 1");
    EXPECT_EQ(patch_files_in(repository / ".git"), lines{});
}

TEST_F(patch_operations, paths_that_lead_outside_the_work_tree_are_refused) {
    commit_history history;
    const git_repository& repository = history.repository;
    // A tree entry named "../x", as only a hand-made tree can hold it.
    const std::string blob = repository.git({"hash-object", "-w", "--stdin"}, "outside\n").substr(0, 40);
    // A raw tree entry is mode, space, name, a zero byte and then the id as 20 bytes.
    std::string tree_bytes = "100644 ../x";
    // Added on its own, because a zero inside the string literal would end it there.
    tree_bytes += '\0';
    // Each pair of hex digits becomes one byte, so the 40 digits give the 20 bytes of the id.
    for (size_t i = 0; i < 40; i += 2)
        tree_bytes += char(std::stoi(blob.substr(i, 2), nullptr, 16));
    // The literal option makes git store the tree without the checks that would refuse such a
    // name.
    const std::string tree =
        repository.git({"hash-object", "-w", "--literally", "-t", "tree", "--stdin"}, tree_bytes)
            .substr(0, 40);
    // Shows that the name really got into a tree; the cases below need only the blob and the path.
    ASSERT_EQ(repository.git({"ls-tree", tree}).find("../x") != std::string::npos, true);
    const ostrel::object_id blob_id = test_support::id_of(repository, blob);

    const std::string outside = repository.folder() / "outside";
    std::filesystem::create_directory(outside);
    // A link inside the work tree whose target is outside: "linked/x" looks harmless as text and
    // leads out only when the link is followed.
    ASSERT_EQ(symlink(outside.c_str(), (repository / "linked").c_str()), 0);
    auto harness = open(repository);
    struct refused {
        k kind;
        std::string path;
    } const cases[] = {{k::cherry_pick_file, "../x"},         {k::revert_file, "../x"},
                       {k::cherry_pick_file, ".GIT/hooks/x"}, {k::cherry_pick_file, "linked/x"},
                       {k::cherry_pick_hunk, "../x"},         {k::cherry_pick_hunk, "linked/x"},
                       {k::cherry_pick_file, "a//x"}};
    // Besides the parent path and the link, the cases cover the git directory spelled in capitals
    // and a path with an empty part. All get the same message.
    for (const refused& c : cases) {
        std::shared_ptr<command_log> log;
        const ostrel::object_id zero{};
        if (c.kind == k::cherry_pick_hunk) {
            file_diff_key key;
            key.new_path = c.path;
            key.new_id = blob_id;
            // The old side is left empty, as for a file the commit added, and the bounds take its
            // first line.
            log = run(*harness, hunk_command(c.kind, key, {{0, 0, 0, 1}}));
        } else {
            // A revert writes the old side back, so the blob goes there and zero on the new side.
            // Each case would thus create a file if it were let through.
            const bool reverse = c.kind == k::revert_file;
            log = run(*harness, file_command(c.kind, {reverse ? blob_id : zero, reverse ? zero : blob_id,
                                                      c.path, c.path}));
        }
        EXPECT_FALSE(log->result.success) << c.path;
        EXPECT_EQ(log->result.message, "Error: The file's path leads outside the working directory.")
            << c.path;
    }
    // Where "../x" would have landed; the message alone would not show that nothing was written
    // first.
    EXPECT_FALSE(std::filesystem::exists(repository.folder() / "x"));
    EXPECT_TRUE(std::filesystem::is_empty(outside));
    EXPECT_FALSE(std::filesystem::exists(repository / ".git/hooks/x"));
}

TEST_F(patch_operations, a_failed_direct_write_of_a_cherry_picked_file_is_reported) {
    commit_history history;
    const git_repository& repository = history.repository;
    repository.git({"checkout", "-q", "HEAD~1"});
    // A folder stands where the file should go, so the write itself fails although the path is
    // inside the work tree.
    std::filesystem::create_directories(repository / "sub/a.txt");
    auto harness = open(repository);
    const auto log = run(*harness, file_command(k::cherry_pick_file, history.change_of("sub/a.txt")));
    EXPECT_FALSE(log->result.success);
    EXPECT_EQ(log->result.message, "Error: Unable to write the cherry-picked file.");
    // With both blobs zero there is no content to write and no file to remove, so the operation
    // stops before it looks at the work tree's m.txt.
    const auto zero = run(*harness, file_command(k::cherry_pick_file, file_change{{}, {}, "m.txt", "m.txt"}));
    EXPECT_EQ(zero->result.message, "Error: Unable to locate file.");
}

TEST_F(patch_operations, a_cancelled_operation_still_runs_but_reports_nothing) {
    git_repository repository;
    changed_repository(repository);
    auto harness = open(repository);
    const file_diff_texts texts = changed_texts();
    auto cancelled = std::make_shared<command_log>();
    repository_operation* operation =
        harness->source->run_command(hunk_command(k::stage_hunk, work_tree_key(repository), {hunk_a}), texts,
                                     std::make_unique<logging_events>(cancelled));
    // Cancelled before the test pumps any delivery, so no event can have reached the log yet.
    operation->cancel();
    // A second command serves as the marker for the end of the first: once it has finished, the
    // cancelled one, queued before it, has run as well.
    const auto after = run(*harness, git_command{custom_payload{{"status"}}});
    EXPECT_TRUE(after->finished);
    // Not even a start is reported.
    EXPECT_EQ(cancelled->events, lines{});
    // The index did change: cancelling silences the reports but does not take the work back.
    EXPECT_EQ(repository.git({"show", ":f.txt"}),
              joined_lines(with_selection(base_lines(), changed_lines(), {hunk_a})));
}

TEST_F(patch_operations, create_patch_saves_git_diff_output) {
    const std::string ones(40, '1'), twos(40, '2');
    const ostrel::object_id a = ostrel::object_id_from_hex(ones.data(), ones.data() + 40);
    const ostrel::object_id b = ostrel::object_id_from_hex(twos.data(), twos.data() + 40);
    const std::string ha = ostrel::to_hex(a), hb = ostrel::to_hex(b);
    struct arguments_case {
        ostrel::object_id to, from;
        bool cached;
        std::string path;
        lines expected;
    } const cases[] = {
        {b, {}, false, "", {"diff", hb + "~", hb}},
        {b, b, false, "", {"diff", hb + "~", hb}},
        {{}, {}, true, "", {"diff", "--cached"}},
        {{}, {}, false, "", {"diff"}},
        {b, a, false, "-p x", {"diff", ha, hb, "--", "-p x"}},
    };
    // Only the arguments are asked for, so nothing runs. With no "from", or one equal to "to", the
    // commit is compared with its parent; with neither, the index or the work tree is shown. The
    // path follows "--", so "-p x" cannot be read as an option.
    for (const arguments_case& c : cases)
        EXPECT_EQ(create_patch_operation("out", c.path, c.to, c.from, c.cached, {}, nullptr).diff_arguments(),
                  c.expected);

    commit_history history;
    auto harness = open(history.repository);
    const std::string saved = history.repository.folder() / "saved.patch";
    const ostrel::object_id head = test_support::id_of(history.repository, "HEAD");
    // An empty "from" again means the parent, so the file must match git's own diff of HEAD~ and
    // HEAD for this path.
    auto log = run(*harness, git_command{create_patch_payload{saved, head, {}, "m.txt", false}});
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(test_support::read_file(saved),
              history.repository.git({"diff", "HEAD~", "HEAD", "--", "m.txt"}));
    // The folder for the file does not exist, so it is the saving that fails and not the diff.
    log = run(*harness, git_command{create_patch_payload{
                            history.repository.folder() / "no/such/dir/p", head, {}, "", false}});
    EXPECT_EQ(log->result.message, "Failed to create patch: Cannot write to disk");
}

} // namespace
