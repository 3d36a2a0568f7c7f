/*
 * Runs whole theme loads against real files in a test directory and checks what the finished theme
 * contains. A test writes its packages first; load() then mounts them, starts load_theme and pumps
 * until the ready callback has run. The results are read from the theme itself: the source paths
 * and rules show the order in which files were applied, and the load errors show what was refused.
 * Rules made by the tests carry a class prefix that tells them from those of the built-in base
 * theme, which is part of each load.
 */
#include "ui/resources/theme/load/load_theme.h"

#include "render/texture/texture_cache.h"
#include "support/log_capture.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/theme_dump.h"
#include "ui/resources/support/zip_writer.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using resources_test::resource_fixture;
using test_support::write_file;

// Packages "Default" and "User" under shipped/ and user/; textures read through res:// from them.
class load_theme_test : public resource_fixture {
protected:
    load_theme_test() { register_resource_url_protocols(files, loader); }
    // The protocols were registered with the fixture's files and loader, which belong to the base
    // class and are destroyed after this body. Both the protocols and the texture reader are
    // global, so they are cleared while those objects still exist.
    ~load_theme_test() override {
        clear_url_protocols();
        global_texture_cache().set_url_reader({});
    }

    // The path is relative to the test directory, so "shipped/Default/A.velvane-theme" is seen by
    // the loader as "Packages/Default/A.velvane-theme".
    void put(const std::string& package_path, const std::string& text) {
        write_file(dir / package_path, text);
    }

    // Volume order decides the order of files with the same name: archives, then shipped, then
    // user, so the user's rules are applied last. The list is copied from archives, so a test can
    // call load() more than once.
    void mount_packages() {
        std::vector<volume_spec> specs = archives;
        specs.push_back({"Packages/", dir / "shipped", {}});
        specs.push_back({"Packages/", dir / "user", {}});
        mount(specs);
    }

    // Mounted before the folders.
    std::vector<volume_spec> archives;

    // The callback takes a plain pointer, so it counts into a local that stays alive while the
    // loop is pumped. Counting, instead of setting a flag, lets the check below catch a second
    // call.
    SP<compiled_theme> load(const theme_load_request& request, SP<settings> current = make_sp<settings>()) {
        mount_packages();
        SP<compiled_theme> theme = make_sp<compiled_theme>();
        int ready = 0;
        load_theme(
            theme, request, loader, current,
            [](SP<compiled_theme>, void* count) { ++*static_cast<int*>(count); }, &ready);
        EXPECT_TRUE(resources_test::pump_until([&] { return ready != 0; }));
        EXPECT_EQ(ready, 1);
        EXPECT_EQ(theme->pending(), 0);
        return theme;
    }

    // The last two fields, the explicit name and the override text, are left empty.
    SP<compiled_theme> load(const std::string& name) { return load(theme_load_request{name, "", ""}); }
};

// The classes of the rules that the test files gave (they all start with "t_"), in application order.
std::vector<std::string> own_rules(const compiled_theme& theme) {
    std::vector<std::string> classes;
    for (const theme_rule& rule : theme.rules) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (rule.selector.class_text.rfind("t_", 0) == 0)
            classes.push_back(rule.selector.class_text);
    }
    return classes;
}

using strings = std::vector<std::string>;

TEST_F(load_theme_test, an_extends_chain_compiles_from_the_base_up_with_the_users_file_after_the_packages) {
    put("shipped/Default/A.velvane-theme", R"({"extends": "B.velvane-theme", "rules": [{"class": "t_a"}]})");
    put("shipped/Default/B.velvane-theme", R"({"extends": "C.velvane-theme", "rules": [{"class": "t_b"}]})");
    put("user/User/B.velvane-theme", R"([{"class": "t_b_user"}])");
    put("shipped/Default/C.velvane-theme", R"([{"class": "t_c"}])");
    put("shipped/Default/Other.velvane-theme", R"([{"class": "t_other"}])");

    // The chain is followed from A to B to C but applied in reverse. Within one name the package's
    // file comes before the user's, the base theme precedes everything and the override text
    // follows everything.
    const SP<compiled_theme> theme =
        load(theme_load_request{"A.velvane-theme", "", R"([{"class": "t_override"}])"});
    EXPECT_EQ(theme->source_paths,
              (strings{"{memory}/Base.velvane-theme", "Packages/Default/C.velvane-theme",
                       "Packages/Default/B.velvane-theme", "Packages/User/B.velvane-theme",
                       "Packages/Default/A.velvane-theme", "{memory}/Override.velvane-theme"}));
    EXPECT_EQ(own_rules(*theme), (strings{"t_c", "t_b", "t_b_user", "t_a", "t_override"}));
    EXPECT_EQ(test_support::dump_errors(theme->load_errors), "");
    EXPECT_TRUE(theme_has_source(*theme, "Packages/User/B.velvane-theme"));
    EXPECT_FALSE(theme_has_source(*theme, "Packages/Default/Other.velvane-theme"));
    // Source paths are compared with case, so a lower-case "a" is not the file that was read.
    EXPECT_FALSE(theme_has_source(*theme, "Packages/Default/a.velvane-theme"));
}

// A FIFO in place of the user's theme and a folder in place of the theme it extends are refused
// unread, each named in the load error; the shipped files of both still compile.
TEST_F(load_theme_test, a_fifo_or_a_folder_in_place_of_a_theme_is_not_a_regular_file) {
    put("shipped/Default/A.velvane-theme", R"({"extends": "B.velvane-theme", "rules": [{"class": "t_a"}]})");
    put("shipped/Default/B.velvane-theme", R"([{"class": "t_b"}])");
    std::filesystem::create_directories(dir / "user/User/B.velvane-theme");
    const std::string fifo = dir / "user/User/A.velvane-theme";
    // Opening a FIFO for reading normally blocks until something writes to it, so a loader that
    // opened it like a file could hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const SP<compiled_theme> theme = load("A.velvane-theme");
    EXPECT_EQ(own_rules(*theme), (strings{"t_b", "t_a"}));
    // Errors follow the order of reading, A before the B it extends, while the rules above come
    // out base first.
    EXPECT_EQ(test_support::dump_errors(theme->load_errors),
              "Error trying to parse file: Not a regular file in Packages/User/A.velvane-theme\n"
              "Error trying to parse file: Not a regular file in Packages/User/B.velvane-theme\n");
}

TEST_F(load_theme_test, a_theme_that_extends_itself_is_read_twice_and_reports_the_cycle_once) {
    put("shipped/Default/A.velvane-theme", R"({"extends": "A.velvane-theme", "rules": [{"class": "t_a"}]})");
    const SP<compiled_theme> theme = load("A.velvane-theme");
    // The first reading leads back to the same name. The file is then read once more, the repeat
    // is noticed and the chain stops, which gives two copies of the rule.
    EXPECT_EQ(own_rules(*theme), (strings{"t_a", "t_a"}));
    EXPECT_EQ(test_support::dump_errors(theme->load_errors),
              "Error trying to parse_file: Dependency cycle on 'Packages/Default/A.velvane-theme'\n");
}

TEST_F(load_theme_test, a_cycle_further_up_the_chain_ends_it_where_a_file_comes_round_again) {
    put("shipped/Default/A.velvane-theme", R"({"extends": "B.velvane-theme", "rules": [{"class": "t_a"}]})");
    put("shipped/Default/B.velvane-theme", R"({"extends": "A.velvane-theme", "rules": [{"class": "t_b"}]})");
    const SP<compiled_theme> theme = load("A.velvane-theme");
    // The files are read as A, B, A, and the second A ends the chain. Reversing that for
    // application gives the same sequence.
    EXPECT_EQ(own_rules(*theme), (strings{"t_a", "t_b", "t_a"}));
    EXPECT_EQ(test_support::dump_errors(theme->load_errors),
              "Error trying to parse_file: Dependency cycle on 'Packages/Default/A.velvane-theme'\n");
}

TEST_F(load_theme_test, a_missing_parent_ends_the_chain_with_one_log_line_and_the_theme_still_becomes_ready) {
    put("shipped/Default/A.velvane-theme",
        R"({"extends": "Gone.velvane-theme", "rules": [{"class": "t_a"}]})");
    // Capturing starts before the load, because the missing parent is reported in the log and not
    // in load_errors.
    test_support::log_capture log;
    const SP<compiled_theme> theme = load("A.velvane-theme");
    EXPECT_EQ(own_rules(*theme), strings{"t_a"});
    EXPECT_EQ(theme->source_paths,
              (strings{"{memory}/Base.velvane-theme", "Packages/Default/A.velvane-theme"}));
    EXPECT_TRUE(theme->load_errors.empty());
    EXPECT_EQ(log.count_starting_with("Theme Gone.velvane-theme is extended but has no files"), 1);
}

TEST_F(load_theme_test, a_missing_theme_gives_the_base_alone_without_errors) {
    const SP<compiled_theme> theme = load("Nowhere.velvane-theme");
    EXPECT_EQ(theme->source_paths, strings{"{memory}/Base.velvane-theme"});
    EXPECT_TRUE(theme->load_errors.empty()) << test_support::dump_errors(theme->load_errors);
    // The base theme has rules of its own, so a missing theme still leaves something to match.
    EXPECT_FALSE(theme->rules.empty());
}

TEST_F(load_theme_test, an_explicit_name_reads_only_the_first_file_and_overrides_must_be_arrays) {
    put("shipped/Default/A.velvane-theme", R"([{"class": "t_a"}])");
    put("user/User/A.velvane-theme", R"([{"class": "t_a_user"}])");
    put("shipped/Default/Requested.velvane-theme", R"([{"class": "t_requested"}])");
    // The second field wins over the first, so Requested is not read, and it takes only the
    // shipped A and not the user's. The override is an object and not an array; it is dropped
    // without an error.
    const SP<compiled_theme> theme =
        load(theme_load_request{"Requested.velvane-theme", "A.velvane-theme", R"({"class": "t_object"})"});
    EXPECT_EQ(own_rules(*theme), strings{"t_a"});
    EXPECT_TRUE(theme->load_errors.empty());
}

TEST_F(load_theme_test, a_file_that_does_not_parse_is_reported_where_the_reader_stopped_and_the_rest_loads) {
    // In the third line the colon is missing after "class"; column 12 is the opening quote of "x",
    // where it was expected. The rule on the second line is well formed but is lost with the rest
    // of its file.
    put("shipped/Default/A.velvane-theme", "[\n  {\"class\": \"t_bad\"},\n  {\"class\" \"x\"}\n]");
    put("user/User/A.velvane-theme", R"([{"class": "t_user"}])");
    const SP<compiled_theme> theme = load("A.velvane-theme");
    EXPECT_EQ(own_rules(*theme), strings{"t_user"});
    // The reader's place, then the compiler's own report of the file it could not use.
    EXPECT_EQ(test_support::dump_errors(theme->load_errors),
              "Error trying to parse file: Expected ':' in Packages/Default/A.velvane-theme:3:12\n"
              "must be an array or an object with a \"rules\" key in Packages/Default/A.velvane-theme\n");
}

TEST_F(load_theme_test, a_member_that_inflates_past_the_json_limit_is_not_read_and_is_named) {
    // A few hundred kilobytes in the package; the member itself just over the limit.
    std::string big = R"([{"class": "t_big"}])";
    // Padding with spaces keeps the text valid JSON, so its size, one byte over the limit, is the
    // only reason left to refuse it.
    big.resize(json_resource_limit + 1, ' ');
    resources_test::write_zip(dir / "Big.velvane-package", {{"A.velvane-theme", big}});
    // The archive is mounted one folder deep, so its member appears as
    // "Packages/Big/A.velvane-theme", the path named in the error.
    archives.push_back({"Packages/Big/", dir / "Big.velvane-package", {}});
    put("user/User/A.velvane-theme", R"([{"class": "t_user"}])");
    const SP<compiled_theme> theme = load("A.velvane-theme");
    EXPECT_EQ(own_rules(*theme), strings{"t_user"});
    EXPECT_EQ(test_support::dump_errors(theme->load_errors),
              "must be an array or an object with a \"rules\" key in Packages/Big/A.velvane-theme\n");
}

TEST_F(load_theme_test, an_empty_file_is_no_parse_error_and_only_the_compiler_reports_it) {
    put("shipped/Default/A.velvane-theme", "");
    put("user/User/A.velvane-theme", R"([{"class": "t_user"}])");
    const SP<compiled_theme> theme = load("A.velvane-theme");
    EXPECT_EQ(own_rules(*theme), strings{"t_user"});
    // The reader adds no line for empty text; the one error comes from the compiler, which finds
    // neither an array nor a "rules" key.
    EXPECT_EQ(test_support::dump_errors(theme->load_errors),
              "must be an array or an object with a \"rules\" key in Packages/Default/A.velvane-theme\n");
}

TEST_F(load_theme_test, the_base_theme_compiles_cleanly_and_its_shadow_follows_the_setting) {
    const SP<settings> shadows = make_sp<settings>();
    shadows->set("popup_shadows", value(true));
    const SP<compiled_theme> with = load(theme_load_request{"None.velvane-theme", "", ""}, shadows);
    const SP<compiled_theme> without = load("None.velvane-theme");
    EXPECT_TRUE(with->load_errors.empty()) << test_support::dump_errors(with->load_errors);
    // One popup shadow rule is kept for this platform, and only when shadows are on.
    EXPECT_EQ(with->rules.size(), without->rules.size() + 1);
    // The second theme was compiled with popup_shadows absent, which reads as false, so settings
    // that hold true make it stale. The first recorded true and still agrees with them.
    EXPECT_TRUE(without->needs_reload(*shadows));
    EXPECT_FALSE(with->needs_reload(*shadows));
}

} // namespace
