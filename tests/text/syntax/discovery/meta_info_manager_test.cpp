// Meta info from mounted ".tmPreferences" files: lookup and shell-variable tie-breaks, errors,
// the summary cache and values that outlive a reload.
#include "support/temp_dir.h"
#include "text/syntax/discovery/meta_info_manager.h"
#include "tools/support/log_capture.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/support/package_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

// Builds small preference files in a temporary package folder, mounts them and checks what
// MetaInfoManager answers. The helpers nest: indent and variables make settings text, preferences
// wraps it into a property list, and the fixture's write puts it on disk. Files go in before
// mount_packages, because the managers here load while they are constructed. Later changes need
// rescan_all before a new manager or a reload can see them. Errors are read back through a
// recording target, and cache use through captured log lines.
std::string preferences(const std::string& scope, const std::string& settings) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" +
           (scope.empty() ? std::string() : "<key>scope</key><string>" + scope + "</string>") +
           "<key>settings</key><dict>" + settings + "</dict></dict></plist>\n";
}

// Entries come out sorted by name because std::map iterates in key order. Names and texts are
// pasted in without XML escaping, so callers must avoid characters such as < and &.
std::string variables(const std::map<std::string, std::string>& pairs) {
    std::string out = "<key>shellVariables</key><array>";
    for (const auto& [name, text] : pairs)
        out += "<dict><key>name</key><string>" + name + "</string><key>value</key><string>" + text +
               "</string></dict>";
    return out + "</array>";
}

std::string indent(const std::string& text) {
    return "<key>increaseIndentPattern</key><string>" + text + "</string>";
}

// Keeps each reported message as an owned string in arrival order, so a test can check both the
// count and the sequence.
class recording_target final : public notification_target {
public:
    void errorMessage(substring text) override { messages.push_back(text.to_string()); }
    std::vector<std::string> messages;
};

class meta_info_test : public resources_test::package_fixture {
public:
    static std::string text_of(const meta_info_value& v) {
        if (!v || v->kind() != plist_kind::string)
            return "<none>";
        return std::get<substring>(v->payload).to_string();
    }
};

TEST_F(meta_info_test, lookup_prefers_the_earlier_file_and_shell_variables_the_later) {
    // Files a and b share the selector source.x and so tie, while c also asks for meta.y and
    // scores higher where that scope is present. ONLY_A is set in both a and b to show which side
    // of a tie wins.
    write("P/a.tmPreferences",
          preferences("source.x", indent("generic") + variables({{"TM_COMMENT_START", "# "},
                                                                 {"TM_COMMENT_END", " #"},
                                                                 {"ONLY_A", "a"}})));
    write("P/b.tmPreferences", preferences("source.x", indent("second") + variables({{"ONLY_A", "b"}})));
    write("P/c.tmPreferences",
          preferences("source.x meta.y", indent("specific") + variables({{"TM_COMMENT_START", "// "}})));
    // Well-formed XML whose root is an array instead of a dictionary, which is a different case
    // from the broken files of the next test.
    write("P/d.tmPreferences", "<?xml version=\"1.0\"?><plist><array><string>x</string></array></plist>");
    mount_packages();
    recording_target target;
    MetaInfoManager meta(loader, &target);

    EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "source.x ")), "generic")
        << "equal scores: earlier";
    // All three selectors match here, and the more specific one in c beats the earlier files, so
    // file order decides only between equal scores.
    EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "source.x meta.y ")), "specific");
    EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "text.plain ")), "<none>");
    EXPECT_EQ(text_of(meta.lookup("missingKey", "source.x ")), "<none>");

    // ONLY_A is "a" in the first file and "b" in the second, and the second wins. The comment
    // variables stay because b does not set them.
    EXPECT_EQ(meta.shell_variables("shellVariables", "source.x "),
              (std::map<std::string, std::string>{
                  {"ONLY_A", "b"}, {"TM_COMMENT_END", " #"}, {"TM_COMMENT_START", "# "}}))
        << "equal scores: later";
    // The start "// " from c replaces "# " from a, and the end " #" goes with it. Otherwise a line
    // comment would be paired with the end marker of another style. ONLY_A is not part of that
    // pair and stays.
    EXPECT_EQ(meta.shell_variables("shellVariables", "source.x meta.y "),
              (std::map<std::string, std::string>{{"ONLY_A", "b"}, {"TM_COMMENT_START", "// "}}))
        << "a stronger comment start drops the weaker end";
    EXPECT_EQ(meta.files().size(), 3u) << "the array file is skipped";
    EXPECT_TRUE(target.messages.empty()) << "a top-level array is ignored silently";
}

TEST_F(meta_info_test, bad_files_are_reported_and_left_out) {
    // Three different failures: a is cut off in the middle of the XML, b has no settings key, and
    // c has settings that are a string. File d is valid and comes last, so it also shows that
    // loading goes on after the errors.
    write("P/a.tmPreferences", "<plist><dict><key>scope</key>");
    write("P/b.tmPreferences",
          "<?xml version=\"1.0\"?><plist><dict><key>scope</key><string>s</string></dict></plist>");
    write("P/c.tmPreferences", "<?xml version=\"1.0\"?><plist><dict><key>settings</key><string>s</string>"
                               "</dict></plist>");
    write("P/d.tmPreferences", preferences("source.x", indent("kept")));
    mount_packages();
    recording_target target;
    MetaInfoManager meta(loader, &target);
    // An assertion and not an expectation, since the lines below index into the vector and would
    // read past its end if a message were missing.
    ASSERT_EQ(target.messages.size(), 3u);
    // rfind with position 0 tests for a prefix. The parser's own wording after the path is left
    // open, so it can change without breaking this test.
    EXPECT_EQ(target.messages[0].rfind("error loading meta info from Packages/P/a.tmPreferences: ", 0), 0u)
        << target.messages[0];
    EXPECT_EQ(target.messages[1], "Error loading meta info: No settings key");
    EXPECT_EQ(target.messages[2], "Error loading meta info: Settings must be dictionaries");
    EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "source.x ")), "kept");
}

TEST_F(meta_info_test, a_warm_start_reads_no_file_and_a_changed_listing_regenerates) {
    write("P/a.tmPreferences", preferences("source.x", indent("one")));
    write("P/b.tmPreferences", preferences("source.y", indent("two")));
    mount_packages();
    // Declared ahead of the first manager, because the summary line is logged during construction.
    // The count is cumulative over the test: 1 after the cold start, still 1 after the warm one, 2
    // after the listing changes.
    test_support::log_capture log;
    uint64_t cold_stamp = 0;
    {
        // The inner block ends this manager before the rescan, so the next one has to start from
        // what was written to the cache.
        MetaInfoManager meta(loader);
        cold_stamp = meta.get();
    }
    // Reads find only catalogued files; a folder watch would report the cache's write.
    rescan_all();
    EXPECT_EQ(log.count_starting_with("generating meta info summary"), 1);
    {
        MetaInfoManager meta(loader);
        // An equal stamp means that code comparing stamps sees no change between the cold and the
        // warm start.
        EXPECT_EQ(meta.get(), cold_stamp);
        EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "source.y ")), "two");
    }
    EXPECT_EQ(log.count_starting_with("generating meta info summary"), 1) << "the warm start parsed a file";

    // Another file under another name with the old file's time: the stamps alone still agree.
    const auto time = std::filesystem::last_write_time(dir / "packages/P/b.tmPreferences");
    // One file goes and another comes, so the number of files and their times stay the same. Just
    // the name differs, and a cache check that compared times alone would wrongly answer "two"
    // below.
    std::filesystem::remove(dir / "packages/P/b.tmPreferences");
    write("P/c.tmPreferences", preferences("source.y", indent("three")));
    std::filesystem::last_write_time(dir / "packages/P/c.tmPreferences", time);
    rescan_all();
    MetaInfoManager meta(loader);
    EXPECT_EQ(log.count_starting_with("generating meta info summary"), 2);
    EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "source.y ")), "three");
    // The stamp has to move although the file times agree, or holders of the old stamp would keep
    // stale results.
    EXPECT_NE(meta.get(), cold_stamp);
}

TEST_F(meta_info_test, a_held_value_survives_a_reload) {
    write("P/a.tmPreferences", preferences("source.x", indent("held text that must outlive the reload")));
    mount_packages();
    MetaInfoManager meta(loader);
    // The value is held across the reload that drops its file. The text is read from it again at
    // the end, so it must not depend on storage that the reload releases.
    const meta_info_value held = meta.lookup("increaseIndentPattern", "source.x ");
    std::filesystem::remove(dir / "packages/P/a.tmPreferences");
    rescan_all();
    meta.reload();
    EXPECT_EQ(text_of(meta.lookup("increaseIndentPattern", "source.x ")), "<none>");
    EXPECT_EQ(text_of(held), "held text that must outlive the reload");
}

} // namespace
