// The debug report over repositories made by git: its own status and config sections agree with
// git's (renames, files staged and changed again, keys set twice), check-attr stops after 100
// files and takes paths that start with "-", secrets are taken out, a missing or hung git leaves
// the program's own sections, and without a page only the version sections remain.
#include "corvane/app/diagnostics/debug_report.h"

#include "corvane/browse/support/running_page.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace {

// HOME and the system config for the report's git and the page's own reads; restored after.
class isolated_home {
public:
    isolated_home() {
        for (const char* name : {"HOME", "GIT_CONFIG_NOSYSTEM", "XDG_CONFIG_HOME", "GIT_CONFIG_GLOBAL"}) {
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        }
        setenv("HOME", home.path().c_str(), 1);
        setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("GIT_CONFIG_GLOBAL");
    }
    ~isolated_home() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }
    test_support::temp_dir home;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The text after the heading line up to the blank line before the next heading.
std::string section(const std::string& report, const std::string& heading) {
    const std::string marker = "=== " + heading + " ===\n";
    const size_t start = report.find(marker);
    if (start == std::string::npos)
        return "<missing>";
    const size_t body = start + marker.size();
    const size_t end = report.find("\n=== ", body);
    return report.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

size_t count(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

class debug_report_test : public testing::Test {
protected:
    isolated_home home;
    git_process_settings tools;
};

TEST_F(debug_report_test, our_status_lists_what_git_lists) {
    browse_test::running_page p;
    p.repo.write("old.txt", "rename me\n");
    p.repo.write("both.txt", "one\n");
    p.repo.write("gone.txt", "bye\n");
    p.repo.commit_all("base");
    p.repo.git({"mv", "old.txt", "new.txt"});
    p.repo.write("both.txt", "two\n");
    p.repo.git({"add", "both.txt"});
    p.repo.write("both.txt", "three\n");
    p.repo.write("added.txt", "new\n");
    p.repo.git({"add", "added.txt"});
    std::filesystem::remove(p.repo / "gone.txt");
    p.repo.write("loose.txt", "untracked\n");
    p.rescan();

    const std::string report = build_debug_information(tools, p.page);
    const std::string git_status = section(report, "Git Status Information");
    EXPECT_NE(git_status.find("R  old.txt -> new.txt\n"), std::string::npos) << git_status;
    const std::string ours = section(report, "Our Status Information");
    EXPECT_EQ(count(ours, "old.txt->new.txt\n"), 1u) << ours;
    EXPECT_EQ(ours.find("R "), std::string::npos) << "no rename letter: " << ours;
    EXPECT_EQ(count(ours, "both.txt"), 1u) << "listed once, with both letters: " << ours;
    for (const char* line : {"MM both.txt\n", "A  added.txt\n", " D gone.txt\n", "?? loose.txt\n"}) {
        EXPECT_NE(ours.find(line), std::string::npos) << line << " in " << ours;
        EXPECT_NE(git_status.find(line), std::string::npos) << line << " in git's " << git_status;
    }
    EXPECT_NE(section(report, "Browse Page Information").find("HEAD: " + p.repo.git({"rev-parse", "HEAD"})),
              std::string::npos);
}

TEST_F(debug_report_test, a_key_set_twice_shows_once_and_secrets_are_taken_out) {
    // Named by GIT_CONFIG_GLOBAL: the program finds its home folder once per process.
    const std::string global = home.home / "global-config";
    test_support::write_file(global, "[core]\n\teditor = global-editor\n[user]\n\tname = Global Name\n");
    setenv("GIT_CONFIG_GLOBAL", global.c_str(), 1);
    browse_test::running_page p;
    p.page.git_dir = p.repo / ".git";
    p.repo.git({"config", "core.editor", "local-editor"});
    p.repo.git({"config", "remote.origin.url", "https://alice:Tok3nValue@example.com/r.git"});
    p.repo.git({"config", "http.extraHeader", "AUTHORIZATION: bearer Sekr3tHeader"});
    p.repo.git({"config", "custom.apiToken", "PlainTok3n"});
    p.rescan();

    const std::string report = build_debug_information(tools, p.page);
    const std::string git_config = section(report, "Git Config Information");
    EXPECT_EQ(count(git_config, "core.editor="), 1u) << git_config;
    EXPECT_NE(git_config.find("core.editor=local-editor\n"), std::string::npos) << git_config;
    EXPECT_NE(git_config.find("user.name=Global Name\n"), std::string::npos) << git_config;
    EXPECT_NE(git_config.find("remote.origin.url=https://***@example.com/r.git\n"), std::string::npos);
    const std::string ours = section(report, "Our Config Information");
    EXPECT_NE(ours.find("Our config output is identical to the Git config output\n"), std::string::npos)
        << ours;
    EXPECT_NE(ours.find("Using config path: " + p.page.git_dir + "/config\n"), std::string::npos) << ours;
    for (const char* secret : {"Tok3nValue", "Sekr3tHeader", "PlainTok3n"})
        EXPECT_EQ(report.find(secret), std::string::npos) << secret << " is in the report";
}

TEST_F(debug_report_test, check_attr_stops_after_a_hundred_files_and_takes_option_like_paths) {
    for (size_t files : {size_t(100), size_t(101)}) {
        SCOPED_TRACE(files);
        browse_test::running_page p;
        for (size_t i = 0; i < files; ++i)
            p.repo.write("f" + std::to_string(1000 + i), "a\n");
        p.repo.write("-x", "a\n");
        p.repo.commit_all("many");
        for (size_t i = 0; i < files; ++i)
            p.repo.write("f" + std::to_string(1000 + i), "b\n");
        p.rescan();
        ASSERT_EQ(p.page.modified_files.size(), files);

        const std::string report = build_debug_information(tools, p.page);
        const std::string attributes = section(report, "Git Attributes Information");
        EXPECT_EQ(attributes.find("Limited to the first 100 modified files\n") != std::string::npos,
                  files > 100);
        EXPECT_EQ(count(attributes, "\nf1"), std::min(files, size_t(100)));
        EXPECT_EQ(count(section(report, "Our Modified Files Flag Information"), ": Working - "), files);
    }
    browse_test::running_page p;
    p.repo.write("-x", "a\n");
    p.repo.commit_all("dash");
    p.repo.write("-x", "b\n");
    p.rescan();
    const std::string attributes =
        section(build_debug_information(tools, p.page), "Git Attributes Information");
    EXPECT_EQ(attributes, "git check_attr --all output\n-x\n") << "git read the path as an option";
}

TEST_F(debug_report_test, without_git_or_page_the_programs_own_sections_remain) {
    const std::string bare = build_debug_information(tools, std::nullopt);
    EXPECT_EQ(bare.find("=== Browse Page Information"), std::string::npos);
    EXPECT_EQ(bare.substr(0, bare.find("Using Git: ")),
              "=== App Version Information ===\nBuild: 2079\n\n=== Git Version Information ===\n");
    EXPECT_EQ(bare.back(), '\n');
    EXPECT_EQ(count(bare, "\n"), 5u);

    browse_test::running_page p;
    p.repo.write("f", "changed\n");
    p.rescan();
    tools.git_binary = "/nonexistent/git";
    const std::string report = build_debug_information(tools, p.page);
    EXPECT_NE(report.find("Using Git: /nonexistent/git (custom)\n"), std::string::npos);
    EXPECT_EQ(section(report, "Git Status Information"), "");
    EXPECT_EQ(section(report, "Git Config Information"), "<Empty Config Output>\n");
    EXPECT_NE(section(report, "Our Status Information").find(" M f\n"), std::string::npos);
    EXPECT_NE(report.find("Our config output is different to the Git config output\n"), std::string::npos);
}

TEST_F(debug_report_test, a_hung_git_is_ended_and_keeps_what_it_printed) {
    browse_test::running_page p;
    const std::string script = home.home / "slow-git";
    test_support::write_file(script, "#!/bin/sh\necho \"started $1\"\nexec sleep 30\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    tools.git_binary = script;
    const auto began = std::chrono::steady_clock::now();
    const std::string report = build_debug_information(tools, p.page, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(10));
    EXPECT_NE(report.find("started --version\n"), std::string::npos) << report;
    EXPECT_EQ(section(report, "Git Status Information"), "started status\n");
}

} // namespace
