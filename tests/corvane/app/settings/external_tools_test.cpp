// The external tools: the editor's argument template, files opened in a stand-in editor, Quillon
// beside the program, and the settings that fill the tool settings and the log switches.
#include "core/json/json_reader.h"
#include "corvane/app/settings/external_tools.h"
#include "corvane/app/support/application_fixture.h"
#include "platform/window/log_flags.h"
#include "support/log_capture.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using test_support::read_file;
using test_support::write_file;

// Text that does not parse fails the test without ending it. The caller then gets a default value,
// so later checks run against empty settings.
value settings_json(const std::string& text) {
    json_parse_result parsed = parse_json(substring(text));
    EXPECT_TRUE(parsed) << text;
    return parsed ? std::move(parsed.document) : value();
}

// Splitting first keeps a path with a blank in it as one argument, because the path enters only
// after the pieces are cut.
TEST(editor_arguments, the_template_splits_at_blanks_before_it_substitutes) {
    struct template_case {
        const char* format;
        const char* line;
        const char* column;
        std::vector<std::string> expected;
    };
    const std::string file = "/home/me/My Files/a.txt";
    // An empty line or column becomes 1, so the first case ends in ":1:1". Blanks around the
    // template add no empty arguments, and an empty template leaves just the program. Within one
    // piece a placeholder is replaced once: "${file}${file}" keeps its second half as text, while
    // the same two separated by a blank are both replaced.
    const template_case cases[] = {
        {"${file}:${line}:${col}", "", "", {"ed", file + ":1:1"}},
        {"--goto ${file}:${line}", "", "7", {"ed", "--goto", file + ":1"}},
        {"  -n  ${file}:${line}:${col}  ", "12", "3", {"ed", "-n", file + ":12:3"}},
        {"${file} ${file}", "", "", {"ed", file, file}},
        {"${file}${file}", "", "", {"ed", file + "${file}"}},
        {"", "", "", {"ed"}},
    };
    for (const template_case& c : cases) {
        SCOPED_TRACE(c.format);
        result<std::vector<std::string>> arguments =
            build_editor_arguments("ed", c.format, file, c.line, c.column);
        ASSERT_TRUE(arguments);
        EXPECT_EQ(arguments.value(), c.expected);
    }
    // Quotes do not group words in a template. A double or single quote makes the whole call fail.
    EXPECT_FALSE(build_editor_arguments("ed", "--goto \"${file}\"", file, "", ""));
    EXPECT_FALSE(build_editor_arguments("ed", "'${file}'", file, "", ""));
}

// Waits up to ten seconds for the file a stand-in program writes.
std::string wait_for_record(const std::string& path) {
    // Polls every 10 ms, because the program is started on another thread and nothing tells the
    // test when it has run.
    for (int i = 0; i < 1000 && ::access(path.c_str(), F_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // On a timeout the marker text is returned, so the caller's comparison fails with a readable
    // message.
    return ::access(path.c_str(), F_OK) == 0 ? read_file(path) : std::string("(nothing recorded)");
}

// Runs the application with argv_recorder in place of real tools. A run leaves its arguments in
// the record file, one to a line with the program first, and the tests compare that text.
class tools_test : public application_test {
protected:
    void SetUp() override {
        // The leading :: is needed because inside the class the plain name means the member, not
        // the type.
        settings = make_sp<::settings>();
        // Quillon is looked for beside this bin folder, so a test can install one under program/
        // in the temporary folder.
        program_directory = folder / "program/bin";
        // Started programs inherit the environment, which is how the recorder learns where to
        // write.
        setenv("CORVANE_ARGV_RECORD", record.c_str(), 1);
        application_test::SetUp();
    }
    void TearDown() override {
        application_test::TearDown();
        // The environment belongs to the whole process, so the variable would otherwise reach the
        // tests that follow.
        unsetenv("CORVANE_ARGV_RECORD");
    }
    // Replaces all preferences, not just the ones given: a tool setting left out falls back to its
    // default instead of keeping the value of an earlier call.
    void apply(const std::string& preferences) {
        settings->assign(settings_json(preferences));
        app->apply_global_settings();
    }
    // Returning from here does not mean the editor has started. A test that needs its arguments
    // has to wait for the record.
    void open_in_editor(const std::string& args) {
        app->find_command("open_in_editor")->run(settings_json(args), {});
        pump();
    }
    void install_quillon(const std::string& relative) {
        // The file is written only to get its parent folders made. It is removed again because
        // symlink fails on a name that is taken.
        write_file(folder / relative, "");
        ::unlink((folder / relative).c_str());
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(::symlink(test_support::test_binary("argv_recorder").c_str(), (folder / relative).c_str()),
                  0);
    }

    // Must stay above record, which is built from it: members are initialized in the order they
    // are declared.
    test_support::temp_dir folder;
    const std::string record = folder / "argv";
    const std::string recorder = test_support::test_binary("argv_recorder");
};

TEST_F(tools_test, the_configured_editor_gets_the_template_arguments_on_its_own_thread) {
    const std::string file = folder / "My Files/a b.txt";
    write_file(file, "text");
    apply(R"({"editor_path": ")" + recorder + R"(", "editor_argument_format": "--goto ${file}:${line}"})");
    open_in_editor(R"({"path": ")" + file + R"("})");
    // No line was passed, so ${line} became 1, and the blanks in the path did not split it.
    EXPECT_EQ(wait_for_record(record), recorder + "\n--goto\n" + file + ":1\n");

    ::unlink(record.c_str());
    test_support::log_capture log;
    // The JSON escapes leave real quotes in the template, and those make it unparsable.
    apply(R"({"editor_path": ")" + recorder + R"(", "editor_argument_format": "--goto \"${file}\""})");
    open_in_editor(R"({"path": ")" + file + R"("})");
    const std::string expected = "ERROR: cannot parse editor arg format --goto \"${file}\"";
    // The error may be logged from the editor's thread, so the log is polled as the record is.
    for (int i = 0; i < 1000 && !log.contains(expected); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(log.contains(expected));
    // The first record was unlinked above, so the file could be back only if the refused template
    // had started the editor anyway.
    EXPECT_NE(::access(record.c_str(), F_OK), 0) << "nothing started";
}

TEST_F(tools_test, the_editor_system_opens_the_file_with_the_desktop_handler_whatever_the_template) {
    const std::string handlers = folder / "handlers";
    write_file(handlers + "/.keep", "");
    // Under this name the recorder takes the place of the desktop's own handler.
    ASSERT_EQ(::symlink(recorder.c_str(), (handlers + "/xdg-open").c_str()), 0);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (handlers + ":" + path).c_str(), 1);
    const std::string file = folder / "a.txt";
    write_file(file, "text");
    apply(R"({"editor_path": "system", "editor_argument_format": "\"${file}"})");
    open_in_editor(R"({"path": ")" + file + R"(", "line": "3"})");
    const std::string recorded = wait_for_record(record);
    // PATH is put back only after the wait, since the lookup may happen on another thread.
    setenv("PATH", path.c_str(), 1);
    // Cuts off the first line, the program's own name. Without a line feed, find gives npos and
    // npos + 1 is 0, so the whole text is compared and a timeout shows its marker.
    EXPECT_EQ(recorded.substr(recorded.find('\n') + 1), file + "\n");
}

TEST_F(tools_test, a_missing_file_is_created_from_its_default_or_reported) {
    apply(R"({"editor_path": ")" + recorder + R"("})");
    test_support::log_capture log;
    const std::string missing = folder / "new.txt";
    open_in_editor(R"({"path": ")" + missing + R"("})");
    EXPECT_TRUE(log.contains("File " + missing + " doesn't exist"));
    // A path that ends in a slash names no file and gets a message of its own.
    open_in_editor(R"({"path": ")" + folder.path() + R"(/"})");
    EXPECT_TRUE(log.contains("full_path: " + folder.path() + "/ looks like an empty path"));
    EXPECT_NE(::access(missing.c_str(), F_OK), 0);

    // An empty default is still a default: the file is created with no text and then opened. With
    // no template set, the usual one gives ":1:1".
    open_in_editor(R"({"path": ")" + missing + R"(", "default": "", "line": 4})");
    EXPECT_EQ(wait_for_record(record), recorder + "\n" + missing + ":1:1\n")
        << "a number line counts as none";
    EXPECT_EQ(read_file(missing), "");
    const std::string other = folder / "other.txt";
    open_in_editor(R"({"path": ")" + other + R"(", "default": "first line\n"})");
    // Read without waiting: the file is written by the time the command and its pump are done,
    // unlike the editor's record.
    EXPECT_EQ(read_file(other), "first line\n");
}

TEST_F(tools_test, without_an_editor_quillon_beside_the_program_gets_the_line_and_column) {
    install_quillon("program/Quillon 3/quillon");
    apply("{}");
    // editor_path holds the program that was found, while editor_executable stays empty because no
    // editor was configured.
    EXPECT_EQ(app->tools().editor_path, folder / "program/Quillon 3/quillon");
    EXPECT_EQ(app->tools().editor_executable, "");
    const std::string file = folder / "a.txt";
    write_file(file, "");
    struct place_case {
        const char* line;
        const char* column;
        std::string expected;
    };
    // Quillon gets only the parts that are known, where the template would fill in 1. A column
    // without a line is dropped, so "" and "3" give the bare path.
    for (const place_case& c : {place_case{"12", "3", file + ":12:3"}, place_case{"12", "", file + ":12"},
                                place_case{"", "3", file}}) {
        SCOPED_TRACE(c.expected);
        ::unlink(record.c_str());
        // With the old record gone, the wait cannot return the arguments of the previous case.
        open_in_editor(R"({"path": ")" + file + R"(", "line": ")" + c.line + R"(", "col": ")" + c.column +
                       R"("})");
        EXPECT_EQ(wait_for_record(record), folder / "program/Quillon 3/quillon\n" + c.expected + "\n");
    }

    // The first place wins; a folder there does not count.
    install_quillon("program/Quillon/quillon");
    // No settings are applied again here, so each call has to look at the disk anew.
    EXPECT_EQ(app->find_quillon_executable(), folder / "program/Quillon/quillon");
    ::unlink((folder / "program/Quillon/quillon").c_str());
    // Mode 0700 gives the folder execute permission, so a test of that permission alone would
    // accept it.
    ASSERT_EQ(::mkdir((folder / "program/Quillon/quillon").c_str(), 0700), 0);
    EXPECT_EQ(app->find_quillon_executable(), folder / "program/Quillon 3/quillon");
    EXPECT_TRUE(app->find_command("open_dir_in_quillon")->is_visible(value()));
}

TEST_F(tools_test, open_dir_in_quillon_shows_only_for_a_quillon_editor) {
    struct visible_case {
        const char* editor;
        bool visible;
    };
    // The file name decides, whatever its case, and velv counts as well. The empty editor gives
    // false because this test installs no Quillon to fall back on.
    for (const visible_case& c : {visible_case{"", false}, visible_case{"/opt/Quillon/QUILLON", true},
                                  visible_case{"/usr/bin/velv", true}, visible_case{"/usr/bin/vim", false},
                                  visible_case{"system", false}}) {
        SCOPED_TRACE(c.editor);
        apply(std::string(R"({"editor_path": ")") + c.editor + R"("})");
        EXPECT_EQ(app->find_command("open_dir_in_quillon")->is_visible(value()), c.visible);
    }
}

TEST_F(tools_test, settings_fill_the_tool_settings_with_their_defaults_and_typed_values) {
    // B is written before A to show the sorting, and N and O are dropped because their values are
    // not strings.
    apply(R"({"git_binary": "/opt/git", "ssh_path": "/usr/bin/ssh",
              "git_env": {"B": "two", "A": "one", "N": 3, "O": {"x": 1}},
              "editor_path": "system", "editor_wait_args": 5})");
    const git_process_settings& tools = app->tools();
    EXPECT_EQ(tools.git_binary, "/opt/git");
    EXPECT_EQ(tools.ssh_path, "/usr/bin/ssh");
    ASSERT_EQ(tools.git_env.size(), 2u) << "strings only, in key order";
    EXPECT_EQ(tools.git_env[0].name + "=" + tools.git_env[0].value, "A=one");
    EXPECT_EQ(tools.git_env[1].name + "=" + tools.git_env[1].value, "B=two");
    EXPECT_EQ(tools.editor_path, "system");
    EXPECT_EQ(tools.editor_executable, "system");
    EXPECT_EQ(tools.editor_wait_args, "--wait") << "a number counts as absent";
    EXPECT_EQ(tools.editor_argument_format, "${file}:${line}:${col}");

    // git_env has to be an object. A list is ignored as a whole, even with "A=one" in it.
    apply(R"({"git_env": ["A=one"], "editor_argument_format": "+${line} ${file}"})");
    EXPECT_TRUE(app->tools().git_env.empty());
    EXPECT_EQ(app->tools().git_binary, "") << "every field starts from its default";
    EXPECT_EQ(app->tools().editor_path, "");
    EXPECT_EQ(app->tools().editor_argument_format, "+${line} ${file}");
}

// The deepest control of the tree under c that offers the command, or null.
command* find_in_tree(control& c, const char* name) {
    // Children are asked before the control itself, so the deepest match wins, and among siblings
    // the first.
    for (control* child = c.first_child(); child; child = child->next_sibling()) {
        if (command* found = find_in_tree(*child, name))
            return found;
    }
    return c.find_command(name);
}

TEST_F(tools_test, a_tab_fetching_runs_the_configured_git_with_the_ssh_client_and_the_string_git_env) {
    std::unique_ptr<test_support::git_repository> repository = make_repository();
    repository->git({"remote", "add", "origin", folder / "nowhere.git"});
    const std::string log_file = folder / "git.log";
    const std::string stub = folder / "bin/git";
    // Each run appends one block: the arguments, the matching variables in sorted order, then
    // "end". Appending matters because the tab may run git more than once.
    write_file(stub, "#!/bin/sh\n{ printf 'argv:'; printf ' %s' \"$@\"; printf '\\n'; env | grep -E "
                     "'^(GIT_SSH|CORVANE_TEST_)' | sort; echo end; } >> '" +
                         log_file + "'\n");
    ASSERT_EQ(::chmod(stub.c_str(), 0755), 0);
    // Applied before the tab opens, so that the tab's git commands find the stub already
    // configured.
    apply(R"({"git_binary": ")" + stub + R"(", "ssh_path": "/opt/ssh/bin/ssh",
              "git_env": {"CORVANE_TEST_ONE": "1", "CORVANE_TEST_TWO": 2}})");

    app->open_window({}, {}, value(), value());
    repo_client_control* tab = app->open_repository(repository->path(), true);
    ASSERT_NE(tab, nullptr);
    command* fetch = nullptr;
    // The command may not exist until the tab has loaded. Each round searches again, so the
    // pointer kept is the one just seen to be visible.
    ASSERT_TRUE(test_support::pump_until([&] {
        fetch = find_in_tree(*tab, "fetch");
        return fetch && fetch->is_visible(value());
    }));
    fetch->run(settings_json(R"({"mode": "fetch", "remote": "origin"})"), {});
    // Waits for an "end" after the fetch line, so a half-written block is never taken for the
    // result.
    ASSERT_TRUE(test_support::pump_until([&] {
        if (::access(log_file.c_str(), F_OK) != 0)
            return false;
        const std::string logged = read_file(log_file);
        const size_t fetch_line = logged.find(" fetch");
        return fetch_line != std::string::npos && logged.find("end\n", fetch_line) != std::string::npos;
    }));
    // The fetch ends with a rescan; the tab goes only once both are done.
    repository_service* service = tab->service().repository_service();
    ASSERT_TRUE(test_support::pump_until(
        [&] { return service->command_count() == 0 && !service->rescan_running(); }));
    const std::string logged = read_file(log_file);
    const size_t fetch_line = logged.find(" fetch");
    // The variables must start exactly at the line feed that ends the fetch's argument line, which
    // ties them to this run and not a later one. A CORVANE_TEST_TWO would sort in between and
    // break the match.
    EXPECT_EQ(logged.find("\nCORVANE_TEST_ONE=1\nGIT_SSH=/opt/ssh/bin/ssh\n", fetch_line),
              logged.find('\n', fetch_line))
        << logged;
    EXPECT_EQ(logged.find("CORVANE_TEST_TWO"), std::string::npos) << "only string members";
}

TEST_F(tools_test, a_log_switch_whose_setting_goes_stays_as_it_was) {
    apply(R"({"log_commands": true, "log_input": true})");
    EXPECT_TRUE(log_commands);
    EXPECT_TRUE(log_input);
    // One setting is missing and the other is a string. Neither changes its switch.
    apply(R"({"log_input": "no"})");
    EXPECT_TRUE(log_commands) << "until the next start";
    EXPECT_TRUE(log_input) << "a setting of another kind counts as absent";
    // Only a real false turns a switch off. This also keeps the test from leaving the logging on.
    apply(R"({"log_commands": false, "log_input": false})");
    EXPECT_FALSE(log_commands);
    EXPECT_FALSE(log_input);
}

} // namespace
