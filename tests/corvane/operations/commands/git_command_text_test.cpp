// The shell text of git commands: fixed texts for the known shapes, titles for kinds without a
// git process, and every text read back by bash giving the arguments that ran.
#include "corvane/operations/commands/git_command_text.h"

#include "corvane/operations/commands/file_diff_key.h"
#include "corvane/operations/commands/git_command.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using k = git_command_kind;
using strings = std::vector<std::string>;

git_command custom(strings arguments) {
    return git_command{custom_payload{std::move(arguments)}};
}

// The words bash makes of `text`, run in `directory`, each ended by a NUL.
strings words_from_bash(const std::string& text, const std::string& directory) {
    const std::string script = "printf '%s\\0' " + text;
    const test_support::command_output out = test_support::run_command(
        {"bash", "--norc", "--noprofile", "-c", script}, directory, "", {"HOME=/home/nobody-here"}, 10000);
    EXPECT_EQ(out.exit_code, 0) << text << ": " << out.err;
    strings words;
    size_t start = 0;
    for (size_t end; (end = out.out.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(out.out.substr(start, end - start));
    return words;
}

TEST(git_command_text, known_commands_give_their_texts) {
    struct text_case {
        git_command command;
        std::string text;
    };
    const text_case cases[] = {
        // clang-format off
        {git_command::commit(commit_mode::plain, "fix: it's done", false), "git commit -q -m \"fix: it's done\""},
        {git_command::commit(commit_mode::plain, "a\nb", false), "git commit -q -m $'a\\nb'"},
        {custom({"tag", "-m", "it's $5"}), "git tag -m $'it\\'s $5'"},
        {custom({"-c", "x", "fetch", "--progress", "origin"}), "git fetch origin"},
        {custom({"commit", "-m", ""}), "git commit -m \"\""},
        {custom({"x", "tab\there", "cr\r", "q\"", "back\\slash", "`id`"}), "git x $'tab\\there' $'cr\\r' $'q\"' $'back\\\\slash' $'`id`'"},
        {custom({"a;b", "a b;c", "it's", "~"}), "git $'a;b' \"a b;c\" $'it\\'s' $'~'"},
        {git_command{stage_hunk_payload{}}, "Stage Hunk"},
        {git_command{unstage_all_payload{}}, "Unstage All"},
        {git_command{create_patch_payload{}}, "Create Patch"},
        {git_command{edit_commit_payload{}}, "Edit Commit"},
        {git_command{discard_hunk_payload{}}, "Discard Hunk"},
        {git_command{cherry_pick_file_payload{}}, "Cherry Pick File"},
        {git_command{cherry_pick_hunk_payload{}}, "Cherry Pick Hunk"},
        {git_command{revert_file_payload{}}, "Revert File"},
        {git_command{revert_hunk_payload{}}, "Revert Hunk"},
        {git_command{file_mode_payload{working_directory_id(), static_cast<file_mode_change>(0755), "f"}}, "Update File Mode"},
        {git_command{interactive_edit_payload{}}, "Edit Commit History"},
        // clang-format on
    };
    for (const text_case& c : cases)
        EXPECT_EQ(format_git_command(c.command), c.text) << c.text;
}

// Pasted into a shell, the text must run what ran: separators, redirections, globs that match
// files of the folder, tilde, comments and braces all stay inside their word.
TEST(git_command_text, bash_reads_back_the_arguments) {
    test_support::temp_dir folder;
    test_support::write_file(folder / "ax", "");
    test_support::write_file(folder / "a b", "");
    const strings argument_lists[] = {
        {"commit", "-q", "-m", "fix: it's done"},
        {"commit", "-m", "a\nb"},
        {"tag", "-m", "it's $5"},
        {"commit", "-m", ""},
        {"x", "tab\there", "cr\rlf\n", "q\"q", "back\\slash", "$HOME", "`id`", "$(id)"},
        {"x", "a;b", "a&b", "a|b", "a<b", "a>b", "(a)", "a*", "a?", "a[x]", "~", "~/a", "#a", "a!b", "!",
         "it's", "'", "a{b,c}", "{a..c}"},
        {"x", "a b;c", "a *", "x' y", "~ a", "# a", "a  b"},
        {"x", "plain", "--opt=value", "a=b", "@{u}", "HEAD^", "x%y", "caf\xc3\xa9", "-"},
    };
    for (const strings& arguments : argument_lists) {
        const std::string text = format_git_command(custom(arguments));
        strings expected{"git"};
        expected.insert(expected.end(), arguments.begin(), arguments.end());
        EXPECT_EQ(words_from_bash(text, folder.path()), expected) << text;
    }
    // The "-c" pairs and "--progress" the program adds are left out of the text.
    EXPECT_EQ(words_from_bash(format_git_command(custom({"-c", "gc.auto=0", "fetch", "--progress", "-c"})),
                              folder.path()),
              (strings{"git", "fetch"}));
}

} // namespace
