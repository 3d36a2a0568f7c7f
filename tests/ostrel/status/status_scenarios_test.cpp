// repo_probe status against `git status --porcelain=v1 --untracked-files=all`: one repository
// that shows every status code at once, the differences the engine keeps on purpose, then
// seeded random scenarios of every family.
#include "ostrel/support/status_scenarios.h"

#include "support/git_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace test_support;

namespace {

// Shell scripts build real repositories in a temporary folder, then repo_probe and git each read
// the same repository and their printed output is compared byte for byte. The two fixed tests run
// one script, or one set-up plus a short change per case, and stop early when a script fails,
// since a half-built repository proves nothing. The random tests all go through run_family, which
// turns each reported mismatch into a test failure. The git command used for comparison passes
// --no-optional-locks, so that status does not write a refreshed index back into the repository
// under test.
const std::vector<std::string> git_status = {"--no-optional-locks", "status", "--porcelain=v1",
                                             "--untracked-files=all"};

// Fixed rather than taken from the clock, so that a run without an override can be repeated.
constexpr uint64_t default_seed = 0x5eedc0de2026ull;

// Only the number of scenarios grows with the scale; the steps within each stay as given. With
// scenarios 5, steps 12 and a scale of 3, the request is for 15 scenarios of 12 steps.
void run_family(status_scenarios::family kind, int scenarios, int steps) {
    const uint64_t seed = status_scenarios::seed_from_environment(default_seed);
    const int scale = status_scenarios::scale_from_environment();
    const status_scenarios::run_result result =
        status_scenarios::run_scenarios({kind, seed, scenarios * scale, steps});
    // Printed before the failures and also when there are none, so the log of a run holds the seed
    // needed to repeat it. The cast is there because uint64_t may be unsigned long, while %llx
    // takes unsigned long long.
    std::printf("status scenarios, %s: seed 0x%llx (set CORVANE_STATUS_SEED to change it), %d scenarios, %d "
                "comparisons\n",
                status_scenarios::family_name(kind), static_cast<unsigned long long>(seed), result.scenarios,
                result.comparisons);
    // ADD_FAILURE does not end the test, so one run lists all the mismatches; an empty list is a
    // pass.
    for (const std::string& failure : result.failures)
        ADD_FAILURE() << failure;
}

// Every column letter git prints, quoting, a nested repository (and a folder whose ".git" names
// none), dirty and moved submodules (one dirty only inside its own submodule) and
// the seven kinds of conflict, made by one script.
const char* const every_code_script = R"script(set -e
g() { git -c init.defaultBranch=main -c protocol.file.allow=always "$@"; }
lines() { for n in 1 2 3 4 5 6 7 8 9 10; do echo "$1 line $n of a file long enough to be seen as renamed"; done; }
g init -q lib
echo one > lib/lib.txt
g -C lib add -A && g -C lib commit -q -m v1 && g -C lib tag v1
echo two >> lib/lib.txt && g -C lib commit -q -a -m v2
g init -q outer && g -C outer submodule add -q "$PWD/lib" in && g -C outer commit -q -m outer
g init -q repo && cd repo
for f in modified staged both staged-deleted deleted renamed renamed-edited renamed-deleted mode retyped \
         'with space' "$(printf 'caf\303\251')" both-modified deleted-by-us deleted-by-them renamed-apart; do
  lines "$f" > "$f"
done
ln -s modified link
for s in sub-modified sub-untracked sub-moved sub-staged; do g submodule add -q "$PWD/../lib" $s; done
g submodule add -q "$PWD/../outer" sub-nested && g -C sub-nested submodule update -q --init
g add -A && g commit -q -m base
g checkout -q -b theirs
echo theirs >> both-modified && echo theirs >> deleted-by-us && g rm -q deleted-by-them
g mv renamed-apart renamed-theirs && lines theirs > both-added
g add -A && g commit -q -m theirs
g checkout -q main
echo ours >> both-modified && g rm -q deleted-by-us && echo ours >> deleted-by-them
g mv renamed-apart renamed-ours && lines ours > both-added
g add -A && g commit -q -m ours
g merge -q theirs >/dev/null 2>&1 || true
echo more >> modified
echo more >> staged && g add staged
echo more >> both && g add both && echo again >> both
g rm -q staged-deleted
rm deleted
g mv renamed renamed-to
g mv renamed-edited re-edited && echo more >> re-edited
g mv renamed-deleted rd-to && rm rd-to
g mv 'with space' 'still with space'
chmod u+x mode
rm link && echo now a file > link
rm retyped && ln -s modified retyped && g add retyped
echo new > added && g add added && echo more >> added
echo new > added-deleted && g add added-deleted && rm added-deleted
echo new > added-only && g add added-only
echo more >> "$(printf 'caf\303\251')"
echo untracked > 'u v' && echo untracked > "$(printf 'tab\tname')" && mkdir -p dir && echo x > dir/file
g init -q dir/nested && g init -q empty-nested
mkdir not-nested && echo 'not a gitdir' > not-nested/.git && echo x > not-nested/x
echo more >> sub-nested/in/lib.txt
echo more >> sub-modified/lib.txt
echo new > sub-untracked/new.txt
g -C sub-moved checkout -q v1
g -C sub-staged checkout -q v1 && g add sub-staged && echo more >> sub-staged/lib.txt
)script";

// Where the engine answers differently from git on purpose. Each case states both answers, so
// that a change on either side shows here.
struct deliberate_difference {
    // Shown through SCOPED_TRACE beside a failed check, so it is the text that tells which case
    // broke.
    const char* what;
    // Runs under set -e with the g function already defined, so a failing command fails the case.
    // The library repository lies at $PWD/../lib.
    const char* script; // run in the work tree of a new repository with one commit
    // The probe's whole output, not an excerpt: entries in path order, each with its line end. An
    // empty string means that no change is reported.
    const char* engine;
    const char* git;
};

// Two cases rest on sizes. loud.up is added as "shout\n", 6 bytes, and rewritten as "SHOUT\r\n", 7
// bytes; the filter leaves capitals alone and autocrlf=input drops the CR, which gives the indexed
// "SHOUT\n" again. In small.txt the lines one, three and five survive, 15 of 24 bytes or about
// 62%, which is above git's default rename threshold of 50%.
const deliberate_difference deliberate_differences[] = {
    {"a tracked file replaced by a folder: the engine does not enter a folder the index knows as a file",
     "rm file.txt && mkdir file.txt && echo inside > file.txt/inner.txt", " D file.txt\n",
     " D file.txt\n?? file.txt/inner.txt\n"},
    {"a filtered file of another size that cleans to the index's content: git trusts the size, the engine "
     "compares the cleaned content",
     "printf 'SHOUT\\r\\n' > loud.up", "", " M loud.up\n"},
    {"a submodule entry replaced by a plain file: the engine reports a submodule that is not a folder as "
     "deleted",
     "rm -rf sub && echo file > sub", " D sub\n", " T sub\n"},
    {"a small file moved with two of its five lines changed: the engine's similarity is its own and stricter",
     "g mv small.txt moved.txt && printf 'one\\nTWO\\nthree\\nFOUR\\nfive\\n' > moved.txt && g add moved.txt",
     "A  moved.txt\nD  small.txt\n", "R  small.txt -> moved.txt\n"},
    {"a file committed with CR LF and moved under text=auto, which drops the CRs: git's similarity skips a "
     "CR "
     "before LF, the engine's line fingerprints do not",
     "mv legacy.auto moved.auto && g add -A legacy.auto moved.auto", "D  legacy.auto\nA  moved.auto\n",
     "R  legacy.auto -> moved.auto\n"},
    {"a submodule removed and another added at the same commit: git pairs them as a rename, the engine never "
     "takes a submodule as the source of a rename",
     "g rm -q sub && g submodule add -q \"$PWD/../lib\" other", "M  .gitmodules\nA  other\nD  sub\n",
     "M  .gitmodules\nR  sub -> other\n"},
};

// The order matters for legacy.auto: it is added before autocrlf and .gitattributes are set, so
// its blob keeps the CRs; added later, it would be normalised and the rename case would have
// nothing to show. lib and repo sit side by side under base, so copying base brings along the
// source that a case adds as a submodule. protocol.file.allow=always is needed because git
// otherwise refuses to clone a submodule from a local path.
const char* const deliberate_setup = R"script(set -e
g() { git -c init.defaultBranch=main -c protocol.file.allow=always "$@"; }
mkdir base && cd base
g init -q lib && echo x > lib/x && g -C lib add x && g -C lib commit -q -m lib
g init -q repo && cd repo
printf 'one\r\ntwo\r\nthree\r\n' > legacy.auto && g add legacy.auto
g config core.autocrlf input && g config filter.upper.clean 'tr a-z A-Z'
printf '*.up filter=upper\n*.auto text=auto\n' > .gitattributes
echo text > file.txt && printf 'shout\n' > loud.up && printf 'one\ntwo\nthree\nfour\nfive\n' > small.txt
g submodule add -q "$PWD/../lib" sub
g add -A && g commit -q -m base
)script";

} // namespace

TEST(status_scenarios, deliberate_differences_from_git) {
    // One set-up, copied for every case.
    temp_dir folder;
    const command_output made =
        run_command({"sh", "-c", deliberate_setup}, folder.path(), "", git_environment());
    // Fatal, because each case starts from a copy of base.
    ASSERT_EQ(made.exit_code, 0) << made.err;
    int number = 0;
    for (const deliberate_difference& difference : deliberate_differences) {
        SCOPED_TRACE(difference.what);
        // The number is raised first, so the folders are case1, case2 and so on, beside base, and
        // no case sees another's changes.
        const std::string name = "case" + std::to_string(++number);
        // g is defined again because a shell function does not outlive the sh process that defined
        // it. cp -a keeps links, modes and modification times as the set-up left them.
        const std::string script =
            "set -e\n"
            "g() { git -c init.defaultBranch=main -c protocol.file.allow=always \"$@\"; }\n"
            "cp -a base " +
            name + " && cd " + name + "/repo\n" + difference.script + "\n";
        const command_output changed =
            run_command({"sh", "-c", script}, folder.path(), "", git_environment());
        // A failed script ends the whole test, while the EXPECT checks below let the remaining
        // cases run.
        ASSERT_EQ(changed.exit_code, 0) << changed.err;
        const std::string repo = folder / (name + "/repo");
        const command_output probe = test_support::repo_probe({"status", repo});
        EXPECT_EQ(probe.exit_code, 0) << probe.err;
        EXPECT_EQ(probe.out, difference.engine);
        // Checking git's answer too makes a case fail when git comes to agree with the engine, and
        // not only when the engine changes.
        EXPECT_EQ(git(repo, git_status).out, difference.git);
    }
}

// Some codes need several steps. sub-staged is moved to v1 and added, which gives the first M,
// then edited inside, which gives the second. renamed-apart gets a different name on each branch,
// so the merge leaves DD for the old path, AU for our name and UA for theirs. The script follows
// that merge with "|| true", since a conflicted merge exits non-zero and set -e would stop there.
TEST(status_scenarios, every_status_code_quoting_submodule_and_conflict_in_one_repository) {
    temp_dir folder;
    const command_output made =
        run_command({"sh", "-c", every_code_script}, folder.path(), "", git_environment());
    ASSERT_EQ(made.exit_code, 0) << made.err;
    const std::string repo = folder / "repo";
    const command_output probe = test_support::repo_probe({"status", repo});
    const command_output expected = git(repo, git_status);
    // Checked before the comparison: if both programs failed and printed nothing, the two outputs
    // would be equal.
    ASSERT_EQ(expected.exit_code, 0) << expected.err;
    EXPECT_EQ(probe.exit_code, 0) << probe.err;
    EXPECT_EQ(probe.out, expected.out);
    // The fixture really shows what it is meant to (git's own output, checked once).
    for (const char* line : {" M modified\n",
                             "M  staged\n",
                             "MM both\n",
                             "D  staged-deleted\n",
                             " D deleted\n",
                             "R  renamed -> renamed-to\n",
                             "RM renamed-edited -> re-edited\n",
                             "RD renamed-deleted -> rd-to\n",
                             "R  \"with space\" -> \"still with space\"\n",
                             " M mode\n",
                             " T link\n",
                             "T  retyped\n",
                             "AM added\n",
                             "AD added-deleted\n",
                             "A  added-only\n",
                             " M \"caf\\303\\251\"\n",
                             "?? \"u v\"\n",
                             "?? \"tab\\tname\"\n",
                             "?? dir/file\n",
                             "?? dir/nested/\n",
                             "?? empty-nested/\n",
                             "?? not-nested/x\n",
                             " M sub-modified\n",
                             " M sub-nested\n",
                             " M sub-untracked\n",
                             " M sub-moved\n",
                             "MM sub-staged\n",
                             "UU both-modified\n",
                             "AA both-added\n",
                             "DU deleted-by-us\n",
                             "UD deleted-by-them\n",
                             "DD renamed-apart\n",
                             "AU renamed-ours\n",
                             "UA renamed-theirs\n"})
        EXPECT_NE(expected.out.find(line), std::string::npos) << line;
}

// At a scale of 1 this asks for 5 scenarios of 12 steps, the largest request among the families.
TEST(status_scenarios, edits_deletions_renames_modes_and_edits_in_the_tick_of_the_index_write) {
    run_family(status_scenarios::family::edits, 5, 12);
}

TEST(status_scenarios, ignored_files_and_folders_negations_and_nested_repositories) {
    run_family(status_scenarios::family::ignores, 4, 10);
}

TEST(status_scenarios, merge_conflicts_of_every_kind_and_their_resolution) {
    run_family(status_scenarios::family::conflicts, 4, 8);
}

// The fewest scenarios of the families, 3; the scale multiplies them in the same way, so 4 gives
// 12 scenarios of 10 steps.
TEST(status_scenarios, submodules_clean_moved_dirty_staged_and_removed) {
    run_family(status_scenarios::family::submodules, 3, 10);
}

// Takes its seed through the same call as the other families, so one value of the environment
// variable applies to them all.
TEST(status_scenarios, line_ends_text_auto_utf16_and_clean_filters) {
    run_family(status_scenarios::family::encodings, 4, 10);
}
