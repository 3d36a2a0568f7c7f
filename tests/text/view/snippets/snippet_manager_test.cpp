// Snippet files in a temporary package tree through the real resource loader: both file forms,
// refused and skipped files, errors dropping the old record, files followed while running, the
// ignore list, and the trigger and completion lookups.
#include "text/view/snippets/snippet_manager.h"

#include "support/temp_dir.h"
#include "text/view/support/editing_script.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Copies each reported text into its own string, in the order of arrival, so a test can check
// wording and count once the manager has done its work.
struct recorded_notices final : notification_target {
    void errorMessage(substring text) override { messages.push_back(text.to_string()); }
    std::vector<std::string> messages;
};

// The content goes into a CDATA section, so `<` and `&` in it need no escaping, but it must not
// contain the sequence that closes the section. Trigger and scope are inserted raw and must
// already be valid XML text. An empty scope leaves an empty element, which the lookup tests rely
// on to match any source.
std::string xml_snippet(const std::string& trigger, const std::string& content,
                        const std::string& scope = "") {
    return "<snippet>\n<content><![CDATA[" + content + "]]></content>\n<tabTrigger>" + trigger +
           "</tabTrigger>\n<scope>" + scope + "</scope>\n</snippet>\n";
}

class snippet_files : public resources_test::resource_fixture {
public:
    // The name is relative to the packages directory. Files written before mount_packages are
    // found when the manager is created; later ones need rescan_all before the manager can see
    // them.
    void write(const std::string& name, const std::string& text) {
        test_support::write_file(dir / ("packages/" + name), text);
    }
    // The directory may already exist from earlier writes, which create_directories accepts.
    // Mounting it as "Packages/" gives the resource names used in the checks:
    // packages/A/one.velvane-snippet on disk becomes Packages/A/one.velvane-snippet.
    void mount_packages() {
        std::filesystem::create_directories(dir / "packages");
        mount({{"Packages/", dir / "packages", {}}});
    }
    std::vector<std::string> paths(const SnippetManager& manager) {
        std::vector<std::string> out;
        for (const auto& [path, record] : manager.records())
            out.push_back(path);
        return out;
    }
    // Belongs to the fixture, so it outlives the manager that each test creates in its body and
    // hands a pointer to it.
    recorded_notices notices;
};

TEST_F(snippet_files, reads_both_forms_and_refuses_what_is_not_a_snippet) {
    write("A/loop.velvane-snippet",
          "<snippet><description>A loop</description><content><![CDATA[\r\nfor ($1) {}\r\n]]></content>"
          "<tabTrigger>for</tabTrigger><scope>source.c</scope></snippet>");
    write("A/plain.velvane-snippet", "<other><content>text</content></other>");
    // The extension in capitals must still be recognised as the plist form. The dictionary has no
    // name key, which makes the description fall back to the file name.
    write("A/Upper.TMSNIPPET",
          R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
          R"(<key>content</key><string>p$0</string><key>tabTrigger</key><string>pl</string></dict></plist>)");
    // Trimming takes one line feed from each end, so "\n" and the "\n\n" of the next file both end
    // up empty and are refused with a notice.
    write("A/empty.velvane-snippet", xml_snippet("e", "\n"));
    write("A/two_lines.velvane-snippet", xml_snippet("e", "\n\n"));
    // The name contains the extension but does not end with it, so the file must give neither a
    // record nor a notice; the exact count of four messages below covers the second half.
    write("A/x.velvane-snippet.bak", xml_snippet("bak", "b"));
    // The closing snippet tag on the third line arrives while content is still open, and that is
    // the line the notice must report.
    write("A/broken.velvane-snippet", "<snippet>\n<content>\n</snippet>");
    // Well-formed XML whose top value is an array instead of a dictionary. It fails after the XML
    // stage, so its notice has the other prefix.
    write("A/bad.tmSnippet", R"(<plist version="1.0"><array><string>x</string></array></plist>)");
    mount_packages();
    SnippetManager manager(loader, &notices);

    // Records come in byte order of their paths, so "Upper" precedes "loop": capitals sort before
    // small letters.
    EXPECT_EQ(paths(manager),
              (std::vector<std::string>{"Packages/A/Upper.TMSNIPPET", "Packages/A/loop.velvane-snippet",
                                        "Packages/A/plain.velvane-snippet"}));
    const snippet_record* loop = manager.find("Packages/A/loop.velvane-snippet");
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->content, "for ($1) {}")
        << "CDATA, line endings normalised, one line feed trimmed each end";
    EXPECT_EQ(loop->description, "A loop");
    EXPECT_EQ(loop->tab_trigger, U"for");
    EXPECT_EQ(loop->scope, "source.c");
    const snippet_record* upper = manager.find("Packages/A/Upper.TMSNIPPET");
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->content, "p$0");
    EXPECT_EQ(upper->description, "Upper") << "no name: the file's stem";
    EXPECT_EQ(manager.find("Packages/A/plain.velvane-snippet")->content, "text") << "any root element";

    // Sorting frees the checks from the order in which files are loaded. "snippet xml:" comes
    // before "snippet:" because a space sorts below a colon.
    std::vector<std::string> sorted = notices.messages;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted.size(), 4u);
    EXPECT_EQ(sorted[0].rfind("Error parsing snippet xml: ", 0), 0u);
    EXPECT_NE(sorted[0].find(" in file Packages/A/broken.velvane-snippet on line: 3"), std::string::npos)
        << sorted[0];
    EXPECT_EQ(sorted[1].rfind("Error parsing snippet: ", 0), 0u);
    EXPECT_NE(sorted[1].find(" in file Packages/A/bad.tmSnippet"), std::string::npos);
    EXPECT_EQ(sorted[2], "No content for snippet Packages/A/empty.velvane-snippet");
    EXPECT_EQ(sorted[3], "No content for snippet Packages/A/two_lines.velvane-snippet");
}

TEST_F(snippet_files, follows_files_while_running_and_an_error_drops_the_old_record) {
    write("A/one.velvane-snippet", xml_snippet("one", "1"));
    mount_packages();
    SnippetManager manager(loader, &notices);
    EXPECT_EQ(paths(manager), (std::vector<std::string>{"Packages/A/one.velvane-snippet"}))
        << "indexed at creation";

    write("A/two.velvane-snippet", xml_snippet("two", "2"));
    rescan_all();
    EXPECT_EQ(paths(manager),
              (std::vector<std::string>{"Packages/A/one.velvane-snippet", "Packages/A/two.velvane-snippet"}));

    // Same path with a new trigger: the record must be replaced, not kept beside the old one.
    write("A/two.velvane-snippet", xml_snippet("deux", "2"));
    rescan_all();
    ASSERT_TRUE(manager.find("Packages/A/two.velvane-snippet"));
    EXPECT_EQ(manager.find("Packages/A/two.velvane-snippet")->tab_trigger, U"deux");

    write("A/two.velvane-snippet", "<snippet><content>x</snippet>");
    rescan_all();
    EXPECT_FALSE(manager.find("Packages/A/two.velvane-snippet")) << "the broken version drops the old record";
    // Counts the whole run so far, so the valid add and change before the broken version must have
    // reported nothing.
    EXPECT_EQ(notices.messages.size(), 1u);

    std::filesystem::remove(dir / "packages/A/one.velvane-snippet");
    rescan_all();
    EXPECT_TRUE(paths(manager).empty());
}

TEST_F(snippet_files, both_ignore_forms_leave_out_the_same_files) {
    write("User/mine.velvane-snippet", xml_snippet("mine", "m"));
    write("A/theirs.velvane-snippet", xml_snippet("theirs", "t"));
    mount_packages();
    SnippetManager manager(loader, &notices);
    // The first pattern spells out the full resource path; the second drops the "Packages/" prefix
    // and is in small letters, so it also shows that case does not matter. Each call replaces the
    // previous list.
    for (const char* pattern : {"Packages/User/*", "user/*"}) {
        SCOPED_TRACE(pattern);
        manager.set_ignored({pattern});
        // Ignoring only sets a flag. The record stays in the index and find still returns it; the
        // lookups are what skip it.
        EXPECT_TRUE(manager.find("Packages/User/mine.velvane-snippet")->ignored);
        EXPECT_FALSE(manager.find("Packages/A/theirs.velvane-snippet")->ignored);
        std::vector<const snippet_record*> found;
        // Empty typed text filters nothing out, so only the ignore flag can reduce the two
        // snippets to one.
        manager.find_completion_snippets(U"", substring("source"), found);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0]->path, "Packages/A/theirs.velvane-snippet");
    }
    manager.set_ignored({});
    EXPECT_FALSE(manager.find("Packages/User/mine.velvane-snippet")->ignored);
    manager.set_ignored({""});
    EXPECT_TRUE(manager.find("Packages/A/theirs.velvane-snippet")->ignored)
        << "an empty entry ignores every file";
}

TEST_F(snippet_files, the_trigger_before_each_caret) {
    write("A/ab.velvane-snippet", xml_snippet("ab", "AB"));
    write("A/xab.velvane-snippet", xml_snippet("xab", "XAB"));
    // Shares its trigger with A/ab. Paths decide between the two, and B/ sorts after A/.
    write("B/ab.velvane-snippet", xml_snippet("ab", "AB2"));
    write("B/cd.velvane-snippet", xml_snippet("cd", "CD"));
    write("B/other_scope.velvane-snippet", xml_snippet("ef", "EF", "text.html"));
    write("B/dot.velvane-snippet", xml_snippet(".q", "Q"));
    mount_packages();
    SnippetManager manager(loader, &notices);
    struct row {
        const char* name;
        const char* marked;
        const char* expected; // null: none
        bool ambiguous;
    };
    // A match needs a word boundary before the trigger, unless the trigger itself starts with a
    // separator. In "cab|" the text ends in "ab" but a "c" precedes it, so nothing is found; in
    // "w.q|" the dot makes its own boundary. With several carets, those after no trigger are
    // passed over, while two different triggers cancel each other.
    const std::vector<row> table{
        {"the longer trigger wins and is not ambiguous", "xab|", "Packages/A/xab.velvane-snippet", false},
        {"equal triggers: the later path, ambiguous", " ab|", "Packages/B/ab.velvane-snippet", true},
        {"a trigger inside a word does not match", "cab|", nullptr, false},
        {"after a space it does", "c ab|", "Packages/B/ab.velvane-snippet", true},
        {"a trigger starting with a separator", "w.q|", "Packages/B/dot.velvane-snippet", false},
        {"two carets after different triggers", "cd| ab|", nullptr, false},
        {"only one caret follows a trigger", "x| cd|", "Packages/B/cd.velvane-snippet", false},
        {"a selection never matches", "[cd]", nullptr, false},
        {"a scope that does not match", "ef|", nullptr, false},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        test_support::editing_fixture f;
        f.load(r.marked);
        // Starts as the opposite of the expected value, so the check below fails if the lookup
        // leaves the flag unwritten.
        bool ambiguous = !r.ambiguous;
        const snippet_record* found = manager.find_snippet_at_caret(*f.view, &ambiguous);
        // Rows without a match check only the null result; the flag is not looked at for them.
        if (!r.expected) {
            EXPECT_EQ(found, nullptr);
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->path, r.expected);
        EXPECT_EQ(ambiguous, r.ambiguous);
    }
}

TEST_F(snippet_files, completion_snippets_match_the_typed_text_as_a_subsequence) {
    write("A/each.velvane-snippet", xml_snippet("forEach", "f"));
    write("A/fn.velvane-snippet", xml_snippet("fn", "f", "source.c"));
    // Without a trigger there is nothing to complete, so this one must be absent even from the row
    // with empty typed text.
    write("A/none.velvane-snippet", xml_snippet("", "n"));
    mount_packages();
    SnippetManager manager(loader, &notices);
    struct row {
        std::u32string typed;
        const char* scope;
        std::vector<std::string> expected;
    };
    // Letters must appear in order but not side by side, and case is ignored: "fe" fits forEach
    // through its f and its later E, while "ef" fails because no f follows the E. The source.js
    // row leaves out fn by its scope.
    const std::vector<row> table{
        {U"fe", "source.c", {"forEach"}},     {U"f", "source.c", {"forEach", "fn"}},
        {U"FE", "source.js", {"forEach"}},    {U"ef", "source.c", {}},
        {U"", "source.c", {"forEach", "fn"}},
    };
    for (const row& r : table) {
        std::vector<const snippet_record*> found;
        manager.find_completion_snippets(r.typed, substring(r.scope), found);
        std::vector<std::string> triggers;
        for (const snippet_record* record : found)
            triggers.push_back(utf32_to_utf8(u32_range(record->tab_trigger)));
        // Compares order as well as membership, so forEach from A/each must precede fn from A/fn.
        EXPECT_EQ(triggers, r.expected);
    }
}

TEST_F(snippet_files, inserting_by_name_reports_content_that_does_not_parse) {
    write("A/good.velvane-snippet", xml_snippet("g", "<${1:x}>"));
    // The field's brace is never closed. Loading accepts this because the content is not empty;
    // the fault shows only when the content is parsed for insertion.
    write("A/bad.velvane-snippet", xml_snippet("b", "${1:x"));
    mount_packages();
    SnippetManager manager(loader, &notices);
    manager.set_ignored({"*"});
    test_support::editing_fixture f;
    f.load("|");
    insert_snippet_by_name(f.view, 0, manager, "Packages/A/good.velvane-snippet", {}, nullptr);
    EXPECT_EQ(f.marked(), "<[x]>") << "ignored snippets are still inserted by name";
    insert_snippet_by_name(f.view, 0, manager, "Packages/A/bad.velvane-snippet", {}, nullptr);
    insert_snippet_by_name(f.view, 0, manager, "Packages/A/missing.velvane-snippet", {}, nullptr);
    // Neither the unparsable nor the missing snippet may touch the text or the selection left by
    // the good one.
    EXPECT_EQ(f.marked(), "<[x]>");
    // One message for two failed insertions: a name without a record is passed over silently.
    EXPECT_EQ(notices.messages,
              (std::vector<std::string>{
                  "Error parsing content for snippet Packages/A/bad.velvane-snippet: Missing brace"}));
}

} // namespace
