// Commands run through the repository source against repositories git made, compared with the
// same git commands run on a twin; user text that must stay data to git; the editor's quoting;
// the user's environment pairs; the file-mode operation and the kinds still without operations.
#include "corvane/operations/commands/git_command.h"

#include "../source/source_test_support.h"
#include "support/delivery_pump.h"
#include "support/encoded_commits.h"
#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

using k = git_command_kind;
using strings = std::vector<std::string>;
using test_support::command_log;
using test_support::git_repository;
using test_support::logging_events;
using test_support::pump_until;
using test_support::source_harness;
using test_support::temp_dir;

// The fixed identities and dates of test_support::git(), so that commits made through the
// source get the same ids as the twin's; global configuration in a file of the test's own.
std::vector<environment_variable> isolated_git_env(const std::string& global_config) {
    std::vector<environment_variable> pairs;
    for (const std::string& entry : test_support::git_environment()) {
        // Entries have the form NAME=value. Splitting at the first '=' keeps a value that holds
        // further '=' signs in one piece.
        const size_t equals = entry.find('=');
        // The comparison covers the whole name before '=', so just the shared GIT_CONFIG_GLOBAL
        // entry is dropped. The test's own path replaces it below, and the list never holds the
        // same name twice with different values.
        if (entry.compare(0, equals, "GIT_CONFIG_GLOBAL") != 0)
            pairs.emplace_back(entry.substr(0, equals), entry.substr(equals + 1));
    }
    pairs.emplace_back("GIT_CONFIG_GLOBAL", global_config);
    // Git reads as many KEY_n and VALUE_n pairs as this count says, numbered from 0. With 3 it
    // reads numbers 0 to 2, so a further pair needs the count raised too, or git ignores it.
    pairs.emplace_back("GIT_CONFIG_COUNT", "3");
    pairs.emplace_back("GIT_CONFIG_KEY_0", "init.defaultBranch");
    pairs.emplace_back("GIT_CONFIG_VALUE_0", "main");
    // No housekeeping processes after each command: they change nothing the tests compare.
    pairs.emplace_back("GIT_CONFIG_KEY_1", "maintenance.auto");
    pairs.emplace_back("GIT_CONFIG_VALUE_1", "false");
    pairs.emplace_back("GIT_CONFIG_KEY_2", "receive.autogc");
    pairs.emplace_back("GIT_CONFIG_VALUE_2", "false");
    return pairs;
}

// GoogleTest builds a new fixture object for each test, so each test has its own folder_ and with
// it its own global configuration file.
class commands : public ::testing::Test {
protected:
    // A source over the repository; its commands run with the isolated environment.
    std::unique_ptr<source_harness> open(const git_repository& repository) {
        // The settings are filled in after the harness has built its source, and several tests add
        // variables or an editor path later still. The tests therefore depend on the source
        // looking at the settings when a command runs, not when it is created.
        auto harness = std::make_unique<source_harness>(repository);
        // The empty file stands in for the global configuration of the account that runs the
        // tests, so aliases, hooks or signing set there do not change what a command does.
        test_support::write_file(global_config(), "");
        harness->settings.git_env = isolated_git_env(global_config());
        return harness;
    }

    std::string global_config() const { return folder_ / "global.gitconfig"; }

    // Starts the command and pumps deliveries on this thread until the finished event has come.
    // The events object goes to the source, so the log is shared: the test can still read it after
    // the source has dropped that object. A timeout is recorded as a failure but does not stop the
    // test, and the log then comes back unfinished.
    static std::shared_ptr<command_log> run(source_harness& harness, const git_command& command) {
        auto log = std::make_shared<command_log>();
        harness.source->run_command(command, file_diff_texts{}, std::make_unique<logging_events>(log));
        EXPECT_TRUE(pump_until(harness.runner, [&] { return log->finished; }));
        return log;
    }

    temp_dir folder_;
};

// Puts everything two repositories are compared by into one string, with a heading before each
// part so that a failed comparison shows which part differs. The log holds commit and parent ids,
// which agree between twins only because both sides commit with the same identities and dates.
// "--all" also takes in remote-tracking branches and the stash, so a fetch or a stash shows up
// there too.
std::string state_of(const git_repository& repository) {
    const auto git = [&](const strings& arguments) {
        return test_support::git_ok(repository.path(), arguments);
    };
    return "status:\n" + git({"status", "--porcelain=v1", "-uall"}) + "index:\n" + git({"ls-files", "-s"}) +
           "log:\n" + git({"log", "--all", "--format=%H %P %s"}) + "stashes:\n" +
           git({"stash", "list", "--format=%gs"});
}

// Two repositories brought to the same state; `ours` runs the command through the source,
// `theirs` runs git with the arguments the test names.
struct twin {
    // Both members are already built when the body runs, although they are declared below it. The
    // setup runs once on each, so it must do the same thing both times: anything random or tied to
    // the repository's path would make the twins differ before the command runs.
    explicit twin(const std::function<void(const git_repository&)>& setup) {
        setup(ours);
        setup(theirs);
    }
    git_repository ours;
    git_repository theirs;
};

class twin_commands : public commands {
protected:
    // Runs the command on ours and git with `arguments` on theirs; both end alike and leave the
    // same state.
    void expect_same(twin& pair, const git_command& command, const strings& arguments) {
        // Each call opens a new source, so a test may call this several times on one twin; the
        // repositories keep what the earlier calls did.
        auto harness = open(pair.ours);
        // Some commands depend on the change lists the source has read: unstage_all names the
        // staged paths when there are working changes. The lists have to be read before the
        // command starts.
        harness->rescan();
        const auto log = run(*harness, command);
        const auto git = test_support::git(pair.theirs.path(), arguments);
        // Only success or failure is compared, not the exit code. Two failures count as alike,
        // which lets a test state that a command must fail as git does, and the states are
        // compared after a failure as well.
        EXPECT_EQ(log->result.success, git.exit_code == 0) << log->result.message << "\n" << git.err;
        EXPECT_EQ(state_of(pair.ours), state_of(pair.theirs));
    }
};

// Leaves one commit with two tracked files and a clean work tree. Tests usually change f and use g
// as the second file, often as the one with the working change.
void committed_files(const git_repository& repository) {
    repository.write("f", "one\n");
    repository.write("g", "two\n");
    repository.commit_all("first");
}

// To git a leading ':' starts pathspec magic and '*' is a wildcard. Read that way, ":a" would not
// name the file ":a", and "*.c" would also stage "x.c". The files "a" and "x.c" exist to show such
// a mistake: they must stay untracked.
TEST_F(twin_commands, stage_files_names_a_leading_colon_and_a_star_as_files) {
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write(":a", "colon\n");
        repository.write("a", "plain\n");
        repository.write("*.c", "star\n");
        repository.write("x.c", "x\n");
    });
    expect_same(pair, {stage_files_payload{{":a", "*.c"}}},
                {"--literal-pathspecs", "add", "--", ":a", "*.c"});
    // Git lists index paths in byte order, and '*' (0x2a) comes before ':' (0x3a), so "*.c" is
    // first although it was named second.
    EXPECT_EQ(pair.ours.git({"diff", "--cached", "--name-only"}), "*.c\n:a\n");
}

// Files whose names git would read as patterns: "*.c" would also match "x.c" and "y*.o" also
// "yz.o". Each path command touches the file it names and no other.
struct literal_path_case {
    // Becomes the last part of the test's name, so it has to be unique in the list and made of
    // letters, digits and underscores.
    const char* label;
    git_command command;
    const char* status; // `git status --porcelain` afterwards
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class literal_paths : public commands, public ::testing::WithParamInterface<literal_path_case> {};

TEST_P(literal_paths, a_path_command_touches_only_the_file_it_names) {
    git_repository repository;
    repository.write("*.c", "star\n");
    repository.write("x.c", "x\n");
    repository.write("y*.o", "y\n");
    repository.write("yz.o", "yz\n");
    repository.commit_all("first");
    for (const char* name : {"*.c", "x.c"})
        repository.write(name, "changed\n");
    // Staging x.c here and writing it again on the next line gives it both a staged and an
    // unstaged change, "MM". A command that wrongly matched it would alter at least one of the two
    // letters.
    repository.git({"add", "--", "x.c"});
    repository.write("x.c", "changed again\n");
    repository.git({"rm", "-q", "--cached", "--", "y*.o", "yz.o"});
    auto harness = open(repository);
    harness->rescan();
    const auto log = run(*harness, GetParam().command);
    EXPECT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(repository.git({"status", "--porcelain"}), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    kinds, literal_paths,
    ::testing::Values(
        // Before: " M *.c", "MM x.c", "D  y*.o" and "D  yz.o" with both files still on disk.
        literal_path_case{"stage", git_command::add({"*.c"}),
                          "M  *.c\nMM x.c\nD  y*.o\nD  yz.o\n?? y*.o\n?? yz.o\n"},
        literal_path_case{"unstage", {unstage_files_payload{{"y*.o"}}}, " M *.c\nMM x.c\nD  yz.o\n?? yz.o\n"},
        literal_path_case{
            "discard", {discard_files_payload{{"*.c"}}}, "MM x.c\nD  y*.o\nD  yz.o\n?? y*.o\n?? yz.o\n"},
        literal_path_case{
            "delete", {delete_files_payload{{"y*.o"}}}, " M *.c\nMM x.c\nD  y*.o\nD  yz.o\n?? yz.o\n"}),
    [](const ::testing::TestParamInfo<literal_path_case>& info) { return std::string(info.param.label); });

// Nothing is changed outside the index here, so a reset without paths gives the expected result: f
// becomes an unstaged change and ":a" an untracked file.
TEST_F(twin_commands, unstage_all_without_working_changes_resets_everything) {
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write("f", "changed\n");
        repository.write(":a", "new\n");
        // The backslash keeps ':' from starting pathspec magic, so git add finds the file ":a". In
        // C++ source the backslash itself is doubled.
        repository.git({"add", "--", "f", "\\:a"});
    });
    expect_same(pair, {unstage_all_payload{}}, {"reset"});
    // The twins would also agree if both commands had done nothing, so the empty index is checked
    // on its own.
    EXPECT_EQ(pair.ours.git({"diff", "--cached", "--name-only"}), "");
}

TEST_F(twin_commands, unstage_all_with_working_changes_resets_the_staged_paths) {
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write("f", "staged\n");
        repository.write(":a", "new\n");
        repository.git({"add", "--", "f", "\\:a"});
        // The unstaged change in g is what sets this test apart from the one before it: the twin
        // now resets the staged paths by name, and g must keep its change.
        repository.write("g", "working\n");
    });
    expect_same(pair, {unstage_all_payload{}}, {"--literal-pathspecs", "reset", "-q", "--", ":a", "f"});
    EXPECT_EQ(pair.ours.git({"diff", "--cached", "--name-only"}), "");
}

// git resets a staged rename as its deletion and its addition; with only the new path the
// deletion would stay staged and the new file would turn untracked.
TEST_F(twin_commands, unstage_all_resets_both_paths_of_a_staged_rename) {
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write(":s", "rename me\n");
        repository.commit_all("second");
        // Git mv takes file names, not pathspecs, so ":s" needs no backslash here. The content
        // stays the same, which is what lets git report the pair as a rename.
        repository.git({"mv", "--", ":s", "s2"});
        repository.write("g", "working\n");
    });
    expect_same(pair, {unstage_all_payload{}}, {"reset", "-q"});
    // Version 2 of the format also prints file modes and object ids, so this compares more than
    // the plain status in state_of.
    EXPECT_EQ(pair.ours.git({"status", "--porcelain=v2"}), pair.theirs.git({"status", "--porcelain=v2"}));
    EXPECT_EQ(pair.ours.git({"diff", "--cached", "--name-only"}), "");
}

// "--cacheinfo" reads its path literally, so a name starting with ':' goes as it stands.
TEST_F(twin_commands, a_mode_change_of_a_stored_file_named_with_a_leading_colon) {
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write(":x", "colon\n");
        repository.commit_all("second");
    });
    // The first ':' separates the revision from the path and the second belongs to the file name:
    // "HEAD::x" is the file ":x" in HEAD.
    std::string hex = pair.ours.git({"rev-parse", "HEAD::x"});
    // Cuts off the line end that rev-parse prints and leaves the 40 hex digits of a SHA-1 id, as
    // the parser and the twin's command line need it.
    hex.resize(40);
    const ostrel::object_id blob = ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
    // A payload with a blob id changes the mode of the index entry; one with
    // working_directory_id() changes the file on disk. The twin therefore uses update-index and
    // not chmod.
    expect_same(pair, {file_mode_payload{blob, file_mode_change::executable, ":x"}},
                {"update-index", "--cacheinfo", "0100755", hex, ":x"});
    // The entry ":x" comes first because ':' sorts before 'f' and 'g', so the first seven
    // characters are its mode and the space after it.
    EXPECT_EQ(pair.ours.git({"ls-files", "-s"}).substr(0, 7), "100755 ");
}

TEST_F(twin_commands, commit_with_an_empty_message_fails_and_amend_keeps_the_message) {
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write("f", "changed\n");
        repository.git({"add", "f"});
    });
    // Git refuses to commit with an empty message, so both sides fail here and f stays staged. The
    // amend in the next step relies on that: it takes the staged f into the first commit.
    expect_same(pair, {commit_payload{commit_mode::plain, "", false}},
                {"-c", "gc.auto=0", "-c", "i18n.commitEncoding=UTF-8", "commit", "-q", "-m", ""});
    expect_same(pair, {commit_payload{commit_mode::amend, "", false}},
                {"-c", "gc.auto=0", "commit", "-q", "--amend", "--no-edit"});
    // Without a count the log lists every commit of the branch, so a single "first" shows that the
    // amend replaced the commit and did not add one.
    EXPECT_EQ(pair.ours.git({"log", "--format=%s"}), "first\n");
    // The amend has used up the staged change, so this commit succeeds only with "--allow-empty".
    // The message looks like an option itself and must be taken as the value of "-m".
    expect_same(pair, {commit_payload{commit_mode::allow_empty, "-m2", true}},
                {"-c", "gc.auto=0", "-c", "i18n.commitEncoding=UTF-8", "commit", "-q", "--no-verify",
                 "--allow-empty", "-m", "-m2"});
    EXPECT_EQ(pair.ours.git({"log", "-1", "--format=%s"}), "-m2\n");
}

struct stash_case {
    stash_payload payload;
    strings arguments;
};

class stash_commands : public twin_commands, public ::testing::WithParamInterface<stash_case> {};

// The work tree holds one unstaged, one staged and one untracked file, so every flag leaves
// something different. A plain stash takes f and g and leaves u; "--include-untracked" takes u as
// well; "--keep-index" leaves g staged; "--staged" takes g alone.
TEST_P(stash_commands, leave_what_the_same_git_stash_leaves) {
    const stash_case& entry = GetParam();
    twin pair([](const git_repository& repository) {
        committed_files(repository);
        repository.write("f", "unstaged\n");
        repository.write("g", "staged\n");
        repository.git({"add", "g"});
        repository.write("u", "untracked\n");
    });
    expect_same(pair, {entry.payload}, entry.arguments);
    // Without a message git writes a subject of its own that starts with "WIP on", so only given
    // messages can be compared as text.
    if (!entry.payload.message.empty())
        EXPECT_EQ(pair.ours.git({"stash", "list", "--format=%s"}),
                  "On main: " + entry.payload.message + "\n");
}

// git stash takes its message only as one argument: the longest Linux passes makes the same stash
// as git's own; one byte more is refused with a reason before anything is stashed.
TEST_F(twin_commands, a_stash_message_is_taken_up_to_the_longest_argument_and_refused_beyond) {
    const auto changed = [](const git_repository& repository) {
        committed_files(repository);
        repository.write("f", "unstaged\n");
    };
    std::string longest(git_command::longest_stash_message, 'x');
    // Puts a space at positions 79, 159, 239 and so on, so the message is one line of words of up
    // to 79 letters; its length does not change.
    for (size_t at = 79; at < longest.size(); at += 80)
        longest[at] = ' ';
    twin pair(changed);
    expect_same(pair, git_command{stash_payload{false, false, false, longest}},
                {"stash", "push", "-m", longest});
    EXPECT_EQ(pair.ours.git({"stash", "list", "--format=%s"}), "On main: " + longest + "\n");

    git_repository refused;
    changed(refused);
    auto harness = open(refused);
    harness->rescan();
    // One byte over the limit. The run must fail with the program's own reason, and the last two
    // checks show that no stash was made and that f still has its change.
    const auto log = run(*harness, git_command{stash_payload{false, false, false, longest + "y"}});
    EXPECT_FALSE(log->result.success);
    EXPECT_NE(log->result.message.find("The stash message is too long"), std::string::npos)
        << log->result.message;
    EXPECT_EQ(refused.git({"stash", "list"}), "");
    EXPECT_EQ(refused.git({"status", "--porcelain"}), " M f\n");
}

// Each flag, and messages that "stash save" would take for options.
INSTANTIATE_TEST_SUITE_P(
    flags_and_messages, stash_commands,
    ::testing::Values(stash_case{{}, {"stash", "save"}},
                      stash_case{{true, false, false, ""}, {"stash", "push", "--include-untracked"}},
                      stash_case{{false, true, false, ""}, {"stash", "push", "--keep-index"}},
                      stash_case{{false, false, true, ""}, {"stash", "save", "--staged"}},
                      stash_case{{false, false, false, "-"}, {"stash", "push", "-m", "-"}},
                      stash_case{{false, false, false, "-m2"}, {"stash", "push", "-m", "-m2"}}));

// A bare remote, a seed repository that pushes to it, and the work repository that tracks it.
struct remote_world {
    // The order matters. The seed has to push before the work repository can fetch, and the work
    // repository has no commit of its own until the hard reset puts main on origin/main. An
    // upstream can be set only once that branch exists.
    remote_world() {
        seed.write("s", "1\n");
        seed.commit_all("seed one");
        seed.git({"push", "-q", bare.path(), "main"});
        work.git({"remote", "add", "origin", bare.path()});
        work.git({"fetch", "-q", "origin"});
        work.git({"reset", "-q", "--hard", "origin/main"});
        work.git({"branch", "-q", "--set-upstream-to=origin/main"});
    }
    // Moves the remote only. The work repository learns of the commit at its next fetch or pull,
    // so a test can put the remote ahead whenever it needs to.
    void seed_commit(const std::string& text) const {
        seed.write("s", text + "\n");
        seed.commit_all(text);
        seed.git({"push", "-q", bare.path(), "main"});
    }
    std::string remote_refs() const { return test_support::git_ok(work.path(), {"ls-remote", bare.path()}); }

    git_repository bare{{"--bare"}};
    git_repository seed;
    git_repository work;
};

TEST_F(commands, fetch_pull_and_push_with_a_local_bare_remote) {
    remote_world ours;
    remote_world theirs;
    auto harness = open(ours.work);
    // Runs one step on both worlds and compares the work repositories and the refs of the two
    // remotes. The steps build on each other through one source, so both sides must get the same
    // seed commits before each step.
    const auto same_step = [&](const git_command& command, const strings& arguments) {
        const auto log = run(*harness, command);
        EXPECT_TRUE(log->result.success) << log->result.message << log->output;
        test_support::git_ok(theirs.work.path(), arguments);
        EXPECT_EQ(state_of(ours.work), state_of(theirs.work));
        EXPECT_EQ(ours.remote_refs(), theirs.remote_refs());
    };

    ours.seed_commit("two");
    theirs.seed_commit("two");
    // A fetch moves origin/main but not main. The work tree stays at "seed one", and the pull
    // after the next seed commit then goes forward over "two" and "three" at once.
    same_step({fetch_or_pull_payload{fetch_mode::fetch, "origin"}}, {"fetch", "-q", "origin"});
    ours.seed_commit("three");
    theirs.seed_commit("three");
    same_step({fetch_or_pull_payload{fetch_mode::pull_ff_only, "origin"}},
              {"pull", "-q", "--ff-only", "origin"});
    EXPECT_EQ(ours.work.git({"log", "-1", "--format=%s"}), "three\n");

    // The push needs a commit the remote does not have. Both worlds make the same one, so their
    // remotes end with equal ids.
    for (const remote_world* world : {&ours, &theirs}) {
        world->work.write("w", "work\n");
        world->work.commit_all("work");
    }
    same_step({push_payload{push_mode::plain, "origin", "main", true}},
              {"push", "-q", "--set-upstream", "origin", "main"});
    EXPECT_EQ(ours.work.git({"rev-parse", "main"}), ours.bare.git({"rev-parse", "main"}));
}

// The remote chosen for a plain pull is the one git pulls from, not the upstream's: with a
// second remote that is not the branch's upstream, git asks for a branch and pulls nothing.
TEST_F(commands, a_plain_pull_uses_the_chosen_remote) {
    remote_world ours;
    remote_world theirs;
    git_repository our_other{{"--bare"}};
    git_repository their_other{{"--bare"}};
    for (auto [world, other] : {std::pair{&ours, &our_other}, std::pair{&theirs, &their_other}}) {
        world->seed.write("o", "other\n");
        world->seed.commit_all("other");
        world->seed.git({"push", "-q", other->path(), "main:other"});
        // Takes the seed back to the commit before "other", so that the upstream commit made below
        // does not contain it and the two remotes hold separate lines of history.
        world->seed.git({"reset", "-q", "--hard", "HEAD~1"});
        world->work.git({"remote", "add", "other", other->path()});
    }
    // Gives origin something new to pull. If the command used the upstream in place of the chosen
    // remote, the last commit would be "upstream" and not "seed one".
    ours.seed_commit("upstream");
    theirs.seed_commit("upstream");
    auto harness = open(ours.work);
    const auto log = run(*harness, {fetch_or_pull_payload{fetch_mode::pull, "other"}});
    const auto git = test_support::git(theirs.work.path(), {"pull", "--progress", "other"});
    // Both sides are expected to fail alike. The fetch part of the pull still runs, so the states
    // compared next include the branch fetched from the second remote.
    EXPECT_EQ(log->result.success, git.exit_code == 0) << log->result.message << "\n" << git.err;
    EXPECT_EQ(state_of(ours.work), state_of(theirs.work));
    EXPECT_EQ(ours.work.git({"log", "-1", "--format=%s"}), "seed one\n");
}

TEST_F(commands, git_env_reaches_git_but_the_programs_own_variables_win) {
    git_repository repository;
    committed_files(repository);
    auto harness = open(repository);
    harness->settings.git_env.emplace_back("GIT_PAGER", "less");
    harness->settings.git_env.emplace_back("SSH_ASKPASS_REQUIRE", "never");
    harness->settings.git_env.emplace_back("CORVANE_TEST_VARIABLE", "seen");
    // An alias that starts with '!' is run by git as a shell command, so env prints the
    // environment that git itself received and passed on.
    const auto log = run(*harness, {custom_payload{{"-c", "alias.e=!env", "e"}}});
    ASSERT_TRUE(log->result.success) << log->result.message;
    const auto has_line = [&](const std::string& line) {
        // The line ends on both sides make this match whole lines only: "GIT_PAGER=cat" would not
        // be found in "GIT_PAGER=catalog". The one put before the output lets the first line match
        // as well.
        return ("\n" + log->output).find("\n" + line + "\n") != std::string::npos;
    };
    EXPECT_TRUE(has_line("CORVANE_TEST_VARIABLE=seen")) << log->output;
    EXPECT_TRUE(has_line("GIT_AUTHOR_NAME=Test Author")) << log->output;
    EXPECT_TRUE(has_line("GIT_PAGER=cat")) << log->output;
    EXPECT_TRUE(has_line("SSH_ASKPASS_REQUIRE=force")) << log->output;
    // An environment block can hold a name twice, so finding the program's value is not enough;
    // the user's value must be absent too.
    EXPECT_FALSE(has_line("GIT_PAGER=less")) << log->output;
    EXPECT_FALSE(has_line("SSH_ASKPASS_REQUIRE=never")) << log->output;
    // This test gives no editor path, and the editor is then the command true, which exits with
    // success at once, so git never waits for one.
    EXPECT_TRUE(has_line("GIT_EDITOR=true")) << log->output;
}

// Commit and tag messages larger than the system takes as one argument (128 KiB on Linux) reach git
// whole, through a file; the file is gone afterwards.
TEST_F(commands, commit_and_tag_messages_of_any_size_reach_git_whole) {
    git_repository repository;
    committed_files(repository);
    temp_dir messages;
    auto harness = open(repository);
    const char* saved = std::getenv("TMPDIR");
    // Copied because the text getenv points to may change or go away once setenv is called.
    const std::string previous = saved ? saved : "";
    setenv("TMPDIR", messages.path().c_str(), 1);
    std::string message = "Long subject\n\n";
    // Adds lines until the message reaches 245760 bytes, well over the 131072 that Linux takes as
    // one argument. Each line holds the size reached so far, so no two are alike and a lost or
    // repeated piece would show in the comparison.
    while (message.size() < 240 * 1024)
        message += "A line of the body that goes on and on, " + std::to_string(message.size()) + "\n";
    message += "-m is text here, not an option\n";
    repository.write("f", "changed\n");
    repository.git({"add", "f"});
    const auto committed = run(*harness, git_command::commit(commit_mode::plain, message, false));
    EXPECT_TRUE(committed->result.success) << committed->result.message << committed->output;
    // Git log ends its output with a line end of its own, after the one the message already has.
    EXPECT_EQ(repository.git({"log", "-1", "--format=%B"}), message + "\n");

    const std::string hex = repository.git({"rev-parse", "HEAD"}).substr(0, 40);
    const ostrel::object_id head = ostrel::object_id_from_hex(hex.data(), hex.data() + hex.size());
    const auto tagged = run(*harness, {create_tag_payload{head, "big", message, false}});
    EXPECT_TRUE(tagged->result.success) << tagged->result.message << tagged->output;
    EXPECT_EQ(repository.git({"tag", "-l", "--format=%(contents)", "big"}), message + "\n");
    // The variable belongs to the whole test process, so it must be put back for the tests that
    // follow. The checks since it was set are EXPECT and not ASSERT for this reason: a fatal one
    // would return before this point.
    if (saved)
        setenv("TMPDIR", previous.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(messages.path())) << "a message file was left behind";
}

// The commit box's text is UTF-8 whatever the repository's i18n.commitEncoding: git, which
// records the bytes it is given under the encoding the config names, must show the text typed.
// An amend that keeps its message leaves the old bytes to git, which converts them itself. (git
// log writes in the configured encoding unless told otherwise.)
TEST_F(commands, a_typed_message_is_recorded_as_the_text_it_is_under_any_commit_encoding) {
    git_repository repository;
    committed_files(repository);
    repository.git({"config", "i18n.commitEncoding", "ISO-8859-1"});
    auto harness = open(repository);
    // The text includes the euro sign, which ISO-8859-1 has no code for. It can come back
    // unchanged only if the commit is recorded as UTF-8.
    const std::string typed = "Caf\xc3\xa9 cr\xc3\xa8me \xe2\x82\xac 5\n";
    repository.write("f", "changed\n");
    repository.git({"add", "f"});
    const auto committed = run(*harness, git_command::commit(commit_mode::plain, typed, false));
    EXPECT_TRUE(committed->result.success) << committed->result.message << committed->output;
    EXPECT_EQ(repository.git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%B"}),
              typed + "\n");

    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, "\xbc" would also swallow the 'b' and 'e' of "ber".
    const std::string amended_text = "Na\xc3\xafve \xc3\xbc"
                                     "ber\n";
    const auto amended = run(*harness, git_command::commit(commit_mode::amend, amended_text, false));
    EXPECT_TRUE(amended->result.success) << amended->result.message << amended->output;
    EXPECT_EQ(repository.git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%B"}),
              amended_text + "\n");
    // One commit from the setup and one typed here: the amend replaced the second and did not add
    // a third.
    EXPECT_EQ(repository.git({"rev-list", "--count", "HEAD"}), "2\n");

    // From here on the commit to amend holds bytes that are not UTF-8. Its text is read before the
    // amend, so that the message can be compared with what git shows afterwards.
    const std::string latin1 = test_support::commit_encoded(repository, test_support::encoded_messages()[0]);
    const std::string shown =
        repository.git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%B", latin1});
    repository.write("f", "changed again\n");
    repository.git({"add", "f"});
    const auto kept = run(*harness, git_command::commit(commit_mode::amend, "", false));
    EXPECT_TRUE(kept->result.success) << kept->result.message << kept->output;
    // The header shows that git wrote the amended commit in the configured encoding. Had the
    // command forced UTF-8 as it does for typed text, the header would be missing.
    EXPECT_NE(repository.git({"cat-file", "commit", "HEAD"}).find("\nencoding ISO-8859-1\n"),
              std::string::npos);
    EXPECT_EQ(repository.git({"-c", "i18n.logOutputEncoding=UTF-8", "log", "-1", "--format=%B"}), shown);
}

// Names after "--" longer together than one command line takes still reach one git process: a
// rename split in two would rename the current branch to the old name.
TEST_F(commands, a_rename_too_long_for_one_command_line_runs_as_one_git_process) {
    git_repository repository;
    committed_files(repository);
    // Builds 20 parts of 100 letters, each followed by '/', and one last letter: 2021 characters.
    // The slashes are needed because git may store a branch as a file, and a single file name on
    // Linux ends at 255 bytes.
    const auto long_name = [](char letter) {
        std::string name;
        for (int part = 0; part < 20; ++part)
            name += std::string(100, letter) + "/";
        return name + letter;
    };
    const std::string old_name = long_name('o');
    const std::string new_name = long_name('n');
    repository.git({"branch", old_name});
    auto harness = open(repository);
    const auto log = run(*harness, {rename_branch_payload{old_name, new_name}});
    EXPECT_TRUE(log->result.success) << log->result.message << log->output;
    // The list is exact: main is still there under its own name, and the old long name is gone.
    EXPECT_EQ(repository.git({"branch", "--format=%(refname:short)"}), "main\n" + new_name + "\n");
}

// Every command whose payload holds text, with each text set to `value`.
std::vector<git_command> commands_with_text(const std::string& v) {
    const ostrel::object_id head = ostrel::object_id{};
    // Some kinds appear twice, once with the value in every field and once with "fine" or another
    // harmless text in the first. A refusal of the first field would otherwise hide how the second
    // is treated. Names under refs/heads/ or refs/tags/ begin with the dash only once the prefix
    // is taken off.
    return {
        {stage_files_payload{{v}}},
        {conflict_side_payload{v, conflict_side::ours}},
        {unstage_files_payload{{v}}},
        {discard_files_payload{{v}}},
        {commit_payload{commit_mode::plain, v, false}},
        {apply_patch_payload{v}},
        {checkout_payload{v}},
        {create_branch_payload{v, v}},
        {create_branch_payload{"fine", v}},
        {delete_branch_payload{"refs/heads/" + v, branch_delete_mode::merged_only}},
        {remote_branch_payload{v, v}},
        {rename_branch_payload{v, v}},
        {merge_payload{v}},
        {rebase_payload{v, false}},
        {fetch_or_pull_payload{fetch_mode::fetch, v}},
        {fetch_or_pull_payload{fetch_mode::pull_ff_only, v}},
        {fetch_or_pull_payload{fetch_mode::pull_rebase_autostash, v}},
        {push_payload{push_mode::plain, v, v, true}},
        {push_payload{push_mode::plain, "origin", v, false}},
        {add_remote_payload{v, v}},
        {remote_name_payload{v}},
        {rename_remote_payload{v, v}},
        {reset_to_reflog_payload{v, 0, reset_mode::mixed, {}, ""}},
        {stash_payload{false, false, false, v}},
        {file_mode_payload{head, file_mode_change::regular, v}},
        {set_config_payload{v, v, false}},
        {unset_config_payload{v, true}},
        {delete_files_payload{{v}}},
        {create_tag_payload{head, v, v, false}},
        {delete_tag_payload{"refs/tags/" + v}},
        {remote_ref_payload{"refs/heads/" + v, v}},
        {remote_ref_payload{"refs/heads/main", v}},
        {add_submodule_payload{v, v}},
        {update_submodule_payload{submodule_reach::one_path, true, v}},
        {sync_submodule_payload{submodule_reach::one_path, v}},
        {gitflow_start_payload{gitflow_branch_kind::feature, v, v}},
        {gitflow_start_payload{gitflow_branch_kind::feature, "fine", v}},
        {gitflow_finish_payload{gitflow_branch_kind::hotfix, v, v}},
        {gitflow_finish_payload{gitflow_branch_kind::hotfix, "fine", v}},
        {gitflow_publish_payload{gitflow_branch_kind::feature, v}},
        {gitflow_rebase_payload{gitflow_branch_kind::feature, v}},
        {set_upstream_payload{v, v}},
        {branch_payload{v}},
        {safe_directory_payload{v}},
    };
}

bool pwned_anywhere(const std::string& root) {
    // Walks the .git folder as well, since a command started by git may run there and not in the
    // work tree.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.path().filename() == "pwned")
            return true;
    return false;
}

class injection : public commands, public ::testing::WithParamInterface<std::string> {};

TEST_P(injection, user_text_is_data_to_git_or_refused_before_git_runs) {
    // All commands run one after another on the same world, and whether each succeeds is not
    // checked: some are refused and others may run with the value as plain text. What counts is
    // that no file named pwned appears and that the remotes keep their names.
    remote_world world;
    auto harness = open(world.work);
    for (const git_command& command : commands_with_text(GetParam())) {
        const auto log = run(*harness, command);
        // A refused command reports like one that ran: one start and one finish, so a caller
        // waiting for the end is never left hanging.
        EXPECT_EQ(log->events, (strings{"started", "finished"})) << static_cast<uint32_t>(command.kind());
        // A value taken for an option would have run the command or changed the remote.
        EXPECT_FALSE(pwned_anywhere(world.work.folder().path()))
            << "kind " << static_cast<uint32_t>(command.kind());
    }
    EXPECT_FALSE(pwned_anywhere(world.bare.folder().path()));
    EXPECT_EQ(world.work.git({"remote"}), "origin\n");
    EXPECT_EQ(world.remote_refs(), test_support::git_ok(world.seed.path(), {"ls-remote", world.bare.path()}));
    // Checkout has no "--" or option value to hold the name, so this spells out the refusal and
    // its full message, with the name in quotes.
    const auto refused = run(*harness, {checkout_payload{GetParam()}});
    EXPECT_FALSE(refused->result.success);
    EXPECT_EQ(refused->result.message,
              "Refused to run git: the name \"" + GetParam() + "\" starts with \"-\"");
}

// "--upload-pack" names a program that git starts to serve a fetch; taken as an option, the first
// value would create the file the tests look for. The second has the form of a short option.
INSTANTIATE_TEST_SUITE_P(values, injection, ::testing::Values("--upload-pack=touch pwned", "-x"));

TEST_F(commands, a_git_directory_whose_work_tree_lies_elsewhere_reaches_git_through_git_dir) {
    git_repository repository;
    committed_files(repository);
    // Only f is written to this folder, while the commit also holds g. Status must therefore
    // report g as deleted, " D g", which it would not do in the repository's own folder, where g
    // still exists.
    const std::string work_tree = folder_ / "elsewhere";
    std::filesystem::create_directories(work_tree);
    repository.git({"config", "core.worktree", work_tree});
    test_support::write_file(work_tree + "/f", "one\n");

    // The source is built by hand here because the .git directory itself is opened. It is given
    // pointers to the settings and the delivery queue, so both are declared before it and outlive
    // it.
    work_queue delivery;
    manual_queue_runner runner(delivery);
    git_process_settings settings;
    settings.git_env = isolated_git_env(global_config());
    test_support::write_file(global_config(), "");
    auto opened = ostrel::open_repository(repository / ".git");
    ASSERT_TRUE(opened.has_value());
    // Makes sure the case under test is really reached: the work tree must come from core.worktree
    // and not from the place of the .git directory.
    ASSERT_TRUE(opened->work_tree_from_config);
    auto created = create_repository_source(*opened, &settings, &delivery);
    ASSERT_TRUE(created.ok()) << created.error().message;
    std::unique_ptr<ostrel_repository_source> source = created.release_value();
    auto log = std::make_shared<command_log>();
    source->run_command({custom_payload{{"status", "--porcelain"}}}, file_diff_texts{},
                        std::make_unique<logging_events>(log));
    ASSERT_TRUE(pump_until(runner, [&] { return log->finished; }));
    EXPECT_TRUE(log->result.success) << log->output;
    EXPECT_EQ(log->output, " D g\n");
    // The source goes first and the queue is emptied after it, while the runner and the log still
    // exist, so work that the source left in the queue does not outlive what it may refer to.
    source.reset();
    runner.run_until_idle();
}

TEST_F(commands, an_editor_path_with_shell_characters_starts_the_editor_itself) {
    git_repository repository;
    committed_files(repository);
    // The apostrophe, quotes, spaces, "$(" and "!" each mean something to a shell. Git starts its
    // editor through one, so the path must be quoted to arrive as a single word; if "$(touch
    // pwned)" were expanded, the file would appear.
    const std::string editor_dir = folder_ / "it's my \"editors\" $(touch pwned) !x";
    std::filesystem::create_directories(editor_dir);
    const std::string marker = folder_ / "editor-ran";
    // Called as: editor --wait <file>.
    test_support::write_script(editor_dir + "/edit it",
                               "for last; do :; done\necho \"from the editor\" > \"$last\"\n"
                               "echo \"$1\" > '" +
                                   marker + "'\n");
    auto harness = open(repository);
    harness->settings.editor_path = editor_dir + "/edit it";
    // A commit without a message makes git open the editor. The script writes its text to its last
    // argument, the message file, and records its first, so the checks below show both that it ran
    // and that it was given "--wait".
    const auto log = run(*harness, {custom_payload{{"commit", "--allow-empty"}}});
    ASSERT_TRUE(log->result.success) << log->result.message << log->output;
    EXPECT_EQ(test_support::read_file(marker), "--wait\n");
    EXPECT_EQ(repository.git({"log", "-1", "--format=%s"}), "from the editor\n");
    EXPECT_FALSE(pwned_anywhere(folder_.path()));
    EXPECT_FALSE(pwned_anywhere(repository.folder().path()));
}

TEST_F(commands, a_working_file_mode_change_shows_in_git_diff) {
    git_repository repository;
    committed_files(repository);
    auto harness = open(repository);
    const auto mode = [&](file_mode_change value, const std::string& path) {
        return git_command{file_mode_payload{working_directory_id(), value, path}};
    };
    // Git records only whether a file is executable, so the change shows as 100644 => 100755, and
    // setting the regular mode afterwards leaves no difference.
    auto log = run(*harness, mode(file_mode_change::executable, "f"));
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(log->events, (strings{"started", "finished"}));
    EXPECT_EQ(repository.git({"diff", "--summary"}), " mode change 100644 => 100755 f\n");
    log = run(*harness, mode(file_mode_change::regular, "f"));
    ASSERT_TRUE(log->result.success) << log->result.message;
    EXPECT_EQ(repository.git({"diff", "--summary"}), "");

    // A link mode cannot be given to a file, and a link's target is never changed.
    log = run(*harness, mode(file_mode_change::symbolic_link, "f"));
    EXPECT_FALSE(log->result.success);
    // The link points to f in the same folder. A mode change that followed it would make f
    // executable, and the empty diff at the end of the test would then show it.
    ASSERT_EQ(symlink("f", (repository / "l").c_str()), 0);
    log = run(*harness, mode(file_mode_change::executable, "l"));
    EXPECT_FALSE(log->result.success);
    log = run(*harness, mode(file_mode_change::executable, "missing"));
    EXPECT_FALSE(log->result.success);
    EXPECT_NE(log->result.message.find("missing"), std::string::npos) << log->result.message;
    EXPECT_EQ(repository.git({"diff", "--summary"}), "");
}

TEST_F(commands, a_cancelled_mode_change_sends_nothing_and_changes_nothing) {
    git_repository repository;
    committed_files(repository);
    auto harness = open(repository);
    // A command that holds the queue while the next one is cancelled.
    auto slow = std::make_shared<command_log>();
    // The shell alias sleeps for 0.3 seconds, and commands of one source run in order, so the mode
    // change is still waiting when it is cancelled.
    harness->source->run_command({custom_payload{{"-c", "alias.w=!sleep 0.3", "w"}}}, file_diff_texts{},
                                 std::make_unique<logging_events>(slow));
    auto cancelled = std::make_shared<command_log>();
    repository_operation* operation = harness->source->run_command(
        {file_mode_payload{working_directory_id(), file_mode_change::executable, "f"}}, file_diff_texts{},
        std::make_unique<logging_events>(cancelled));
    // The returned pointer is used at once, before any delivery is pumped and while the first
    // command still holds the queue.
    operation->cancel();
    auto after = std::make_shared<command_log>();
    // A cancelled command sends no finished event, so there is nothing of its own to wait for.
    // This command is queued behind it: once it has finished, the cancelled one has had its turn
    // and any event of it would be in the log.
    harness->source->run_command({custom_payload{{"status"}}}, file_diff_texts{},
                                 std::make_unique<logging_events>(after));
    ASSERT_TRUE(pump_until(harness->runner, [&] { return after->finished; }));
    EXPECT_TRUE(slow->finished);
    EXPECT_EQ(cancelled->events, strings{});
    EXPECT_EQ(repository.git({"diff", "--summary"}), "");
}

} // namespace
