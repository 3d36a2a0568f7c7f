// The commit details on commits made by git: the header's fields against git's own texts (dates
// with another committer time or offset, root and merge parents, signatures checked by git with
// and without the key), the file entries of added, deleted, renamed and modified files with counts
// from git's numstat, the file limit, the stats while diffs load, the collapse-all row, the search
// queries and the delivered diff of another commit's same-named file.
#include "corvane/views/details/commit_details.h"
#include "ui/widgets/buttons/link_label_control.h"

#include "corvane/views/commit/commit_message_view.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"

#include "corvane/browse/model/browse_page_state_records.h"
#include "corvane/browse/subscriptions/file_keys.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/operations/commands/diff_selection.h"
#include "ostrel/diff/tree_diff.h"
#include "ostrel/objects/commit_parser.h"
#include "ostrel/objects/packed_time.h"
#include "ostrel/objects/signature.h"
#include "render/support/text_font_support.h"
#include "support/git_fixture.h"
#include "support/temp_dir.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/containers/grid_container_control.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/buttons/link_label_control.h"
#include "ui/widgets/labels/eliding_label_control.h"
#include "ui/widgets/labels/label_control.h"

#include "corvane/views/support/control_search.h"
#include "corvane/views/support/details_fields.h"
#include "ui/builders/support/manual_timers.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace details_test {
namespace {

using test_support::git_repository;
using views_test::controls_of;
using views_test::find_control;
using views_test::text_of;

// Git ends its output with a newline, which would break comparisons with field texts and ids. Only
// trailing line breaks go: leading and inner ones stay, and a text of nothing but line breaks
// becomes empty.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The commit as the engine's parser reads git's bytes, in the record the details show.
commit commit_of(const git_repository& repo, const std::string& revision) {
    // The object's bytes stay in a named local until the end, because the parsed pieces are copied
    // into strings of the record only further down.
    const std::string content = repo.git({"cat-file", "commit", revision});
    const ostrel::commit parsed = ostrel::parse_commit(substring(content));
    const ostrel::signature author = ostrel::parse_signature(parsed.author);
    const ostrel::signature committer = ostrel::parse_signature(parsed.committer);
    commit out;
    const std::string hex = trimmed(repo.git({"rev-parse", revision}));
    // Exactly 40 digits are read without a look at the length, so the revision must resolve to a
    // full 40-digit id. A shorter text would be read past its end.
    out.id = ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
    out.tree = parsed.tree;
    out.message = parsed.message.to_string();
    out.author_name = author.name.to_string();
    out.author_email = author.email.to_string();
    // Seconds and offset are packed together, so the same instant in another zone stays distinct:
    // "1600000000 +0200" is packed with an offset of 120 minutes, not 0.
    out.author_time = ostrel::pack_time(author.seconds, author.offset_minutes);
    out.committer_name = committer.name.to_string();
    out.committer_email = committer.email.to_string();
    out.committer_time = ostrel::pack_time(committer.seconds, committer.offset_minutes);
    // This records only that the commit carries signature text. Whether the signature is valid
    // comes separately, through the signature answer in the inputs.
    out.is_signed = !parsed.signature.empty();
    // Git's parent order is kept: inputs_for takes the first parent as the side to compare with,
    // and the merge's link check expects HEAD^2 at index 1. A root commit leaves the list empty.
    for (uint64_t i = 0; i < parsed.parent_count(); ++i)
        out.parents.push_back(parsed.parent(i));
    return out;
}

// The text must hold at least 40 hex digits, since the end of the range is fixed and not taken
// from the string's size.
ostrel::object_id id_of(const std::string& hex) {
    return ostrel::object_id_from_hex(hex.data(), hex.data() + 40);
}

// git's list of the changed files, renames found.
std::vector<ostrel::diff_summary_entry> changes_of(const git_repository& repo, const std::string& base,
                                                   const std::string& revision) {
    // The -r option lists files inside directories instead of the directories themselves, -M
    // reports a move as one entry, and --no-abbrev gives the full ids that id_of needs.
    std::istringstream raw(repo.git({"diff-tree", "-r", "-M", "--raw", "--no-abbrev", base, revision}));
    std::vector<ostrel::diff_summary_entry> out;
    for (std::string line; std::getline(raw, line);) {
        // Entries of the raw format start with a colon. Other lines are skipped before anything
        // looks for a tab in them.
        if (line.empty() || line[0] != ':')
            continue;
        // A raw line reads ":oldmode newmode oldid newid status", a tab, then the path or paths.
        // Starting at 1 with length tab - 1 takes what lies between colon and tab: with the tab at
        // index 10 that is characters 1 to 9.
        std::istringstream fields(line.substr(1, line.find('\t') - 1));
        std::string old_mode, new_mode, old_id, new_id, status;
        fields >> old_mode >> new_mode >> old_id >> new_id >> status;
        std::vector<std::string> paths;
        // The paths are split at tabs alone, so a path with spaces stays whole. A rename gives two
        // paths, old then new; the other kinds handled here give one.
        std::istringstream tabbed(line.substr(line.find('\t') + 1));
        for (std::string path; std::getline(tabbed, path, '\t');)
            paths.push_back(path);
        ostrel::diff_summary_entry entry;
        // An added file has only a new path and a renamed one has both. Modified and deleted files
        // both have only the old path, so they differ by their new id and mode, not by their
        // paths.
        entry.old_path = status == "A" ? std::string() : paths[0];
        // Only the first letter is compared for a rename, because git puts a similarity score
        // after it, as in R100.
        entry.new_path = status[0] == 'R' ? paths[1] : status == "A" ? paths[0] : std::string();
        entry.old_id = id_of(old_id);
        entry.new_id = id_of(new_id);
        // Git writes modes in octal, so base 8 is needed: "100644" becomes 33188, which fits in 16
        // bits. The missing side of an added or deleted file is "000000" and becomes 0.
        entry.old_mode = static_cast<uint16_t>(std::stoi(old_mode, nullptr, 8));
        entry.new_mode = static_cast<uint16_t>(std::stoi(new_mode, nullptr, 8));
        out.push_back(std::move(entry));
    }
    return out;
}

// Path → "-deleted +inserted" as git counts them.
std::map<std::string, std::pair<uint64_t, uint64_t>>
numstat(const git_repository& repo, const std::string& base, const std::string& revision) {
    // Counts are keyed by the path after the change, or by the old path for a deleted file. The
    // delivered function picks its lookup path by the same rule, so both sides meet.
    std::istringstream lines(repo.git({"diff", "--numstat", "-M", base, revision}));
    std::map<std::string, std::pair<uint64_t, uint64_t>> out;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        // Git prints the inserted count first, while the stored pair has the deleted count first.
        // The swap happens where the pair is stored.
        std::string inserted, deleted, path;
        fields >> inserted >> deleted;
        // Skipping white space first drops the tab after the counts. Reading the rest of the line
        // then keeps spaces inside the path, and the rename arrow with it.
        std::getline(fields >> std::ws, path);
        // A rename is printed as "moved.txt => renamed.txt". The arrow with its two spaces is 4
        // characters long, so the text from arrow + 4 is the new path, "renamed.txt".
        if (const auto arrow = path.find(" => "); arrow != std::string::npos)
            path = path.substr(arrow + 4);
        // Both counts must be numbers. Git prints a dash instead for binary files, on which stoull
        // would throw, so the tests that use this write text files.
        out[path] = {std::stoull(deleted), std::stoull(inserted)};
    }
    return out;
}

// One delivered record per entry, counted as git counts.
std::vector<loaded_file_diff> delivered(const std::vector<ostrel::diff_summary_entry>& entries,
                                        const std::map<std::string, std::pair<uint64_t, uint64_t>>& counts) {
    std::vector<loaded_file_diff> out;
    for (const ostrel::diff_summary_entry& entry : entries) {
        loaded_file_diff record;
        // Both paths and both ids go into the key. The ids are what tell apart two commits'
        // changes to a file of the same name.
        record.key.old_path = entry.old_path;
        record.key.new_path = entry.new_path;
        record.key.old_id = entry.old_id;
        record.key.new_id = entry.new_id;
        record.state = loaded_file_diff::load_state::loaded;
        auto diff = std::make_shared<file_diff>();
        // The diff carries nothing but the two line counts set below. That is enough for the
        // totals in the header and the counts on each entry.
        diff->diff = std::make_shared<lexed_diff>();
        const std::string path = entry.new_path.empty() ? entry.old_path : entry.new_path;
        // A path without counts keeps the diff's initial ones and is still delivered as loaded.
        // The lookup test relies on this when it passes an empty map.
        if (const auto found = counts.find(path); found != counts.end()) {
            diff->diff->deleted_line_count = found->second.first;
            diff->diff->inserted_line_count = found->second.second;
        }
        record.diff = std::move(diff);
        out.push_back(std::move(record));
    }
    return out;
}

// The header's grid as "Name" → value text.
std::map<std::string, std::string> fields_of(control& header) {
    // The check does not stop the test, so a header without a grid gives an empty map and the
    // caller's own comparisons then run on missing names.
    std::map<std::string, std::string> out = views_test::details_fields(header);
    EXPECT_FALSE(out.empty()) << "no metadata grid";
    return out;
}

// Whether an entry shows its body: its diff, or while that loads the loading placeholder.
bool shows_body(control& entry) {
    // The answer rests on the loading icon's tool tip alone, which is the body these tests expect
    // an expanded entry to have.
    for (icon_control* icon : controls_of<icon_control>(entry))
        if (icon->tool_tip == "Loading...")
            return true;
    return false;
}

// Each test gets a fresh repository, an empty collapse map and an empty message list. The inputs
// built here point at the caller's commit, files and diffs, so those must live as long as the
// inputs are used.
class commit_details_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }

    // Commits every file written so far at the given author and committer dates and identities.
    void commit_with(const std::string& message, const std::vector<std::string>& environment) {
        // Staging with -A takes in new, changed and removed files alike, so the commit matches the
        // working directory.
        repo.git({"add", "-A"});
        const auto out =
            test_support::git_with_environment(repo.path(), {"commit", "-q", "-m", message}, environment);
        // A failed assertion here ends only this helper, not the test that called it, which goes
        // on with the commit missing.
        ASSERT_EQ(out.exit_code, 0) << out.err;
    }
    std::string rev(const std::string& revision) { return trimmed(repo.git({"rev-parse", revision})); }

    commit_details_inputs inputs_for(const commit& shown,
                                     const std::vector<ostrel::diff_summary_entry>* files,
                                     const std::vector<loaded_file_diff>* diffs) {
        commit_details_inputs in;
        in.shown = &shown;
        in.files = files;
        // A null list means the files are not known yet and counts as 0, while an empty list is a
        // known result of no changes.
        in.changed_file_count = files ? files->size() : 0;
        // A root commit has no parent to compare with, so its base is the default id. This must be
        // set before the next line, which builds the key prefix from it.
        in.diffing_from = shown.parents.empty() ? ostrel::object_id{} : shown.parents[0];
        in.key_prefix = commit_file_key_prefix(shown.id, in.diffing_from);
        in.clock = clock_format::twenty_four_hour;
        in.context.file_diffs = diffs;
        // The map is read at the time of the call, through the fixture, so a test can change the
        // collapse state after building the inputs. A file without an entry follows the default
        // the caller passes in.
        in.context.is_file_collapsed = [this](const std::string& key, bool by_default) {
            const auto found = collapsed.find(key);
            return found == collapsed.end() ? by_default : found->second;
        };
        in.context.post = post;
        return in;
    }
    SP<control> header_of(commit_details_inputs in) {
        return render_commit_details_header(make_commit_details_record(std::move(in)))->create();
    }

    git_repository repo;
    // From file key to collapsed or not. A key that is absent is different from one stored as
    // false: it leaves the choice to the default.
    std::map<std::string, bool> collapsed;
    std::vector<browse_page_message> posted;
    // Copies of this function still append to this fixture's list. Tests that count messages
    // therefore clear the list before the click.
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

TEST_F(commit_details_test, header_fields_show_what_git_recorded) {
    const std::string alice = "GIT_AUTHOR_NAME=Alice", alice_mail = "GIT_AUTHOR_EMAIL=alice@example.com";
    // The committer is set as well as the author. Otherwise git would take the committer from its
    // own configuration, and the commits meant to have one identity could gain a Committer row.
    const std::string same_committer[] = {"GIT_COMMITTER_NAME=Alice",
                                          "GIT_COMMITTER_EMAIL=alice@example.com"};
    auto at = [](const char* who, const char* date) { return std::string(who) + "=" + date; };
    repo.write("a", "1\n");
    commit_with("root",
                {alice, alice_mail, same_committer[0], same_committer[1],
                 at("GIT_AUTHOR_DATE", "1600000000 +0000"), at("GIT_COMMITTER_DATE", "1600000000 +0000")});
    repo.write("a", "2\n");
    // Same person, but committed 3600 seconds after the author time, so only the date text may
    // change and no Committer row may appear.
    commit_with("later committed",
                {alice, alice_mail, same_committer[0], same_committer[1],
                 at("GIT_AUTHOR_DATE", "1600000000 +0000"), at("GIT_COMMITTER_DATE", "1600003600 +0000")});
    repo.write("a", "3\n");
    // The instant equals the author time and only the offset differs, by 120 minutes. The date
    // must still name both times, so a comparison of the seconds alone would not do.
    commit_with("other offset",
                {alice, alice_mail, same_committer[0], same_committer[1],
                 at("GIT_AUTHOR_DATE", "1600000000 +0000"), at("GIT_COMMITTER_DATE", "1600000000 +0200")});
    repo.write("a", "4\n");
    // The quotes inside the name are there on purpose: they must show unchanged in the field, and
    // be escaped in a search query.
    commit_with("other committer",
                {alice, alice_mail, "GIT_COMMITTER_NAME=Bob \"B\" Builder",
                 "GIT_COMMITTER_EMAIL=bob@example.com", at("GIT_AUTHOR_DATE", "1600000000 +0000"),
                 at("GIT_COMMITTER_DATE", "1600000000 +0000")});
    // At this point HEAD~1 is the "other offset" commit. Main line and side branch then each have
    // a commit of their own, so git has to make a true merge and cannot just move the branch
    // forward.
    repo.git({"checkout", "-q", "-b", "side", "HEAD~1"});
    repo.write("b", "side\n");
    commit_with("side work", {alice, alice_mail, same_committer[0], same_committer[1]});
    // The dash returns to the branch checked out before, so the test does not depend on the name
    // git gives its first branch.
    repo.git({"checkout", "-q", "-"});
    repo.git({"merge", "-q", "--no-edit", "side"});

    // The full date texts of the times git recorded (as seconds and offset).
    const std::string authored =
        format_full_date(ostrel::pack_time(1600000000, 0), clock_format::twenty_four_hour);
    const std::string hour_later =
        format_full_date(ostrel::pack_time(1600003600, 0), clock_format::twenty_four_hour);
    const std::string other_offset =
        format_full_date(ostrel::pack_time(1600000000, 120), clock_format::twenty_four_hour);
    struct case_t {
        std::string revision;
        std::string date;
        const char* committer; // null: no row
    };
    // The revisions count from the merge along first parents: HEAD~1 is "other committer", HEAD~2
    // "other offset", HEAD~3 "later committed" and HEAD~4 the root.
    const std::vector<case_t> cases = {
        {"HEAD~4", authored, nullptr},
        {"HEAD~3", authored + ", committed on " + hour_later, nullptr},
        {"HEAD~2", authored + ", committed on " + other_offset, nullptr},
        {"HEAD^1", authored, "Bob \"B\" Builder <bob@example.com>"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.revision);
        const commit shown = commit_of(repo, c.revision);
        const SP<control> header = header_of(inputs_for(shown, nullptr, nullptr));
        std::map<std::string, std::string> fields = fields_of(*header);
        EXPECT_EQ(fields["Commit Hash"], rev(c.revision));
        EXPECT_EQ(fields["Tree"], rev(c.revision + "^{tree}"));
        EXPECT_EQ(fields["Author"], trimmed(repo.git({"log", "-1", "--format=%an <%ae>", c.revision})));
        EXPECT_EQ(fields["Date"], c.date);
        // Presence is tested by count before the name is looked up, because indexing the map would
        // add a missing name with an empty text and hide that the row is absent.
        EXPECT_EQ(fields.count("Committer"), c.committer ? 1u : 0u);
        if (c.committer)
            EXPECT_EQ(fields["Committer"], c.committer);
        EXPECT_EQ(fields.count("Signature"), 0u) << "unsigned, and no-signature marking is off";
    }

    // The root commit lists no parents; one parent shows in full; a merge lists short links.
    const commit root = commit_of(repo, "HEAD~4");
    EXPECT_EQ(fields_of(*header_of(inputs_for(root, nullptr, nullptr)))["Parents"], "");
    const commit child = commit_of(repo, "HEAD~3");
    commit_details_inputs with_subject = inputs_for(child, nullptr, nullptr);
    // The parent's subject is supplied too, yet the field's text is expected to be the full id
    // alone.
    with_subject.parent_subjects = {"root"};
    const SP<control> child_header = header_of(std::move(with_subject));
    EXPECT_EQ(fields_of(*child_header)["Parent"], rev("HEAD~4"));
    const commit merge = commit_of(repo, "HEAD");
    const SP<control> merge_header = header_of(inputs_for(merge, nullptr, nullptr));
    // With two parents each is cut to its first 8 digits and they are joined in git's order,
    // unlike the single parent above.
    EXPECT_EQ(fields_of(*merge_header)["Parents"],
              rev("HEAD^1").substr(0, 8) + ", " + rev("HEAD^2").substr(0, 8));

    // A parent link goes to that parent; the committer link searches for the quoted committer.
    posted.clear();
    std::vector<link_label_control*> links = controls_of<link_label_control>(*merge_header);
    for (link_label_control* link : links)
        if (link->text() == rev("HEAD^2").substr(0, 8))
            link->on_click();
    // Exactly one message shows that one link matched and that its click posted once.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::get<browse_messages::navigate_to_commit>(posted[0].payload).commit, merge.parents[1]);
    // The query is checked on the function itself, without a click. The whole value is put in
    // quotes and each quote inside it gets a backslash, so the name cannot end the quoted text
    // early.
    EXPECT_EQ(author_query("Bob \"B\" Builder <bob@example.com>"),
              "author:\"Bob \\\"B\\\" Builder <bob@example.com>\"");
}

TEST_F(commit_details_test, files_show_their_kind_and_git_s_line_counts) {
    // Together the two commits give one file of each kind: keep.txt is modified (-1 +2), gone.txt
    // deleted (-2), moved.txt renamed without a change (-0 +0) and new.txt added (+1). The
    // header's totals are then -3 +3.
    repo.write("keep.txt", "one\ntwo\nthree\n");
    repo.write("gone.txt", "bye\nbye\n");
    repo.write("moved.txt", "a fairly long line that survives the rename\nsecond line\nthird line\n");
    repo.commit_all("base");
    repo.write("keep.txt", "one\n2\nthree\nfour\n");
    repo.git({"rm", "-q", "gone.txt"});
    repo.git({"mv", "moved.txt", "renamed.txt"});
    repo.write("new.txt", "fresh\n");
    repo.commit_all("change");
    const commit shown = commit_of(repo, "HEAD");
    const auto files = changes_of(repo, "HEAD~1", "HEAD");
    // Four and not five: the move must arrive as a single rename entry, not as a deletion plus an
    // addition.
    ASSERT_EQ(files.size(), 4u);
    const auto counts = numstat(repo, "HEAD~1", "HEAD");
    const auto diffs = delivered(files, counts);

    const commit_details_record record = make_commit_details_record(inputs_for(shown, &files, &diffs));
    EXPECT_EQ(record.file_rows, 4u);
    // The totals count as complete because each of the four files has a delivered diff.
    EXPECT_TRUE(record.stats_complete);
    uint64_t deleted = 0, inserted = 0;
    for (const auto& [path, count] : counts) {
        deleted += count.first;
        inserted += count.second;
    }
    EXPECT_EQ(record.lines_deleted, deleted);
    EXPECT_EQ(record.lines_inserted, inserted);
    const SP<control> header = render_commit_details_header(record)->create();
    EXPECT_EQ(fields_of(*header)["Stats"],
              "4 files changed: -" + std::to_string(deleted) + " +" + std::to_string(inserted));

    for (uint64_t f = 0; f < files.size(); ++f) {
        const ostrel::diff_summary_entry& entry = files[f];
        const std::string path = entry.new_path.empty() ? entry.old_path : entry.new_path;
        SCOPED_TRACE(path);
        // Row 0 of the body is the header, so file f stands at row f + 1.
        const SP<control> row = render_commit_details_body(record, f + 1)->create();
        std::vector<std::string> icons;
        for (icon_control* icon : controls_of<icon_control>(*row))
            icons.push_back(icon->tool_tip);
        const bool is_deleted = path == "gone.txt";
        std::vector<std::string> counts_shown;
        // The count labels are known by "_annotation" in their class. A label may have no class at
        // all, and a null pointer must not reach the string constructor.
        for (label_control* label : controls_of<label_control>(*row))
            if (std::string(label->class_text() ? label->class_text() : "").find("_annotation") !=
                std::string::npos)
                counts_shown.push_back(label->text());
        if (is_deleted) {
            EXPECT_NE(std::find(icons.begin(), icons.end(), "Deleted"), icons.end());
            EXPECT_TRUE(counts_shown.empty()) << "a deleted file shows no counts";
        } else {
            // The deleted count comes first, and zeros are shown as well: renamed.txt is expected
            // to give "-0" and "+0".
            const auto count = counts.at(path);
            EXPECT_EQ(counts_shown, (std::vector<std::string>{"-" + std::to_string(count.first),
                                                              "+" + std::to_string(count.second)}));
        }
        if (path == "new.txt")
            EXPECT_NE(std::find(icons.begin(), icons.end(), "New"), icons.end());
        if (path == "renamed.txt") {
            // Both paths, the renamed parts in labels of their own.
            control* renamed = nullptr;
            for (control* c : controls_of<control>(*row))
                if (c->class_text() && std::string(c->class_text()) == "renamed_file_container")
                    renamed = c;
            ASSERT_TRUE(renamed);
            const std::string title = text_of(*renamed);
            EXPECT_NE(title.find("moved"), std::string::npos) << title;
            EXPECT_NE(title.find("renamed"), std::string::npos) << title;
        } else {
            ASSERT_TRUE(find_control<eliding_label_control>(*row));
            EXPECT_EQ(find_control<eliding_label_control>(*row)->text(), path);
        }

        // The row lends the file's paths and ids to its menus; a deleted file starts collapsed.
        context_variable_map variables;
        // The path is the new one where there is one, else the old one. The ids are given even for
        // a side that does not exist, as git's own id for a missing file.
        row->add_context_variables(variables, nullptr);
        EXPECT_EQ(variables["path"], path);
        EXPECT_EQ(variables["from"], ostrel::to_hex(entry.old_id));
        EXPECT_EQ(variables["to"], ostrel::to_hex(entry.new_id));
        // The collapse map is empty in this test, so the result shows the defaults: gone.txt
        // starts collapsed and the other three expanded.
        EXPECT_EQ(shows_body(*row), !is_deleted) << "the body (loading here) shows unless collapsed";
    }

    // With one diff still loading the stats give only the file count.
    std::vector<loaded_file_diff> partial(diffs.begin(), diffs.end() - 1);
    // Three of the four diffs are delivered here. A sum over those three would look like a final
    // total, so the line counts must be left out altogether.
    const commit_details_record loading = make_commit_details_record(inputs_for(shown, &files, &partial));
    EXPECT_FALSE(loading.stats_complete);
    EXPECT_EQ(fields_of(*render_commit_details_header(loading)->create())["Stats"], "4 files changed");
}

TEST_F(commit_details_test, more_than_a_thousand_files_show_none_until_one_is_picked) {
    // These are the two sides of the limit: 1000 files are still listed, 1001 are not.
    for (const int count : {1000, 1001}) {
        SCOPED_TRACE(count);
        // A repository for each round keeps the counts exact, since files left from the first
        // round would not appear as added in the second.
        git_repository many;
        many.write("seed", "x\n");
        // A first commit is needed so that HEAD~1 exists. The seed file never changes and so does
        // not add to the count.
        many.commit_all("seed");
        for (int i = 0; i < count; ++i)
            many.write("f" + std::to_string(i), "x\n");
        many.commit_all("many");
        const commit shown = commit_of(many, "HEAD");
        const auto files = changes_of(many, "HEAD~1", "HEAD");
        ASSERT_EQ(files.size(), static_cast<size_t>(count));
        const commit_details_record record = make_commit_details_record(inputs_for(shown, &files, nullptr));
        const bool too_many = count > 1000;
        EXPECT_EQ(record.too_many_files, too_many);
        // Above the limit the record has no file rows, while the file list handed in is still
        // complete.
        EXPECT_EQ(record.file_rows, too_many ? 0u : static_cast<uint64_t>(count));
        EXPECT_EQ(fields_of(*render_commit_details_header(record)->create()).count("Stats"),
                  too_many ? 0u : 1u);

        const SP<control> page = render_commit_details(inputs_for(shown, &files, nullptr))->create();
        button_control* show = nullptr;
        for (button_control* button : controls_of<button_control>(*page))
            if (text_of(*button) == "Show Files")
                show = button;
        EXPECT_EQ(show != nullptr, too_many);
        if (show) {
            posted.clear();
            show->on_click()(0, click_source{});
            // The order matters: the table of contents is asked for first, then the details are
            // pointed at file 0 of the commit's changes, which brings the view down to one file.
            ASSERT_EQ(posted.size(), 2u);
            EXPECT_EQ(posted[0].kind(), browse_page_kind<browse_messages::show_table_of_contents>);
            EXPECT_EQ(std::get<browse_messages::set_details_view>(posted[1].payload).target,
                      (file_selection_target{section_commit_changes, 0}));
        }
    }
}

TEST_F(commit_details_test, a_selected_file_shows_alone_expanded_under_an_empty_header) {
    repo.write("a", "1\n");
    repo.write("b", "1\n");
    repo.commit_all("base");
    repo.write("a", "2\n");
    repo.write("b", "2\n");
    repo.commit_all("both");
    const commit shown = commit_of(repo, "HEAD");
    const auto files = changes_of(repo, "HEAD~1", "HEAD");
    const auto diffs = delivered(files, numstat(repo, "HEAD~1", "HEAD"));
    commit_details_inputs in = inputs_for(shown, &files, &diffs);
    // Git lists the files by path, so index 1 is "b".
    in.context.selected_file = {section_commit_changes, 1};
    // Each file is stored as collapsed, the selected one included, so that an expanded entry can
    // only come from the selection.
    for (const auto& entry : files)
        collapsed[commit_file_key(substring(in.key_prefix), entry)] = true;
    const commit_details_record record = make_commit_details_record(std::move(in));
    // Only the selected file counts as a row. It is therefore found at row 1, right after the
    // header, whatever its index in the list.
    EXPECT_EQ(record.file_rows, 1u);
    const SP<control> header = render_commit_details_body(record, 0)->create();
    ASSERT_TRUE(header->first_child());
    EXPECT_STREQ(header->first_child()->class_text(), "commit_metadata_standin");
    const SP<control> entry = render_commit_details_body(record, 1)->create();
    ASSERT_TRUE(find_control<eliding_label_control>(*entry));
    EXPECT_EQ(find_control<eliding_label_control>(*entry)->text(), "b");
    EXPECT_TRUE(shows_body(*entry)) << "expanded whatever the stored state";
    bool close_form = false;
    // The class text must match as a whole, so an entry header in its ordinary form, without the
    // close part, does not pass.
    for (control* c : controls_of<control>(*entry))
        close_form |= c->class_text() && std::string(c->class_text()) == "file_diff_header close";
    EXPECT_TRUE(close_form);
    // The rows here are 0 and 1. An index beyond them gives a null builder instead of a failure.
    EXPECT_EQ(render_commit_details_body(record, 3), nullptr);
}

TEST_F(commit_details_test, collapse_all_offers_the_other_state_unless_many_files_are_all_collapsed) {
    struct case_t {
        int files;
        bool all_collapsed;
        const char* title; // null: no row
    };
    // The pairs sit on both sides of 400 files. With all collapsed, 400 still offer to expand and
    // 401 offer nothing, while 401 that are not all collapsed can still be collapsed.
    const std::vector<case_t> cases = {{400, true, "Expand all"},
                                       {401, true, nullptr},
                                       {401, false, "Collapse all"},
                                       {2, false, "Collapse all"}};
    commit shown;
    for (const case_t& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.files << " " << c.all_collapsed);
        std::vector<ostrel::diff_summary_entry> files(static_cast<size_t>(c.files));
        for (int i = 0; i < c.files; ++i) {
            // An old path without a new one makes each entry a modification. The ids are 39 zeros
            // and one digit, the 40 characters id_of reads, and differ so that the two sides are
            // not equal.
            files[static_cast<size_t>(i)].old_path = "f" + std::to_string(i);
            files[static_cast<size_t>(i)].old_id = id_of(std::string(39, '0') + "1");
            files[static_cast<size_t>(i)].new_id = id_of(std::string(39, '0') + "2");
        }
        commit_details_inputs in = inputs_for(shown, &files, nullptr);
        // The fixture's map lives through all the cases, so states from the case before must go
        // first.
        collapsed.clear();
        if (c.all_collapsed)
            for (const auto& entry : files)
                collapsed[commit_file_key(substring(in.key_prefix), entry)] = true;
        const SP<control> header = header_of(std::move(in));
        std::vector<std::string> texts;
        for (label_control* label : controls_of<label_control>(*header))
            texts.push_back(label->text());
        const bool has_expand = std::find(texts.begin(), texts.end(), "Expand all") != texts.end();
        const bool has_collapse = std::find(texts.begin(), texts.end(), "Collapse all") != texts.end();
        EXPECT_EQ(has_expand, c.title && std::string(c.title) == "Expand all");
        EXPECT_EQ(has_collapse, c.title && std::string(c.title) == "Collapse all");
        // Without a row there is no button to click, and the message checks below would fail.
        if (!c.title)
            continue;
        posted.clear();
        for (button_control* button : controls_of<button_control>(*header))
            if (std::string(button->class_text() ? button->class_text() : "") == "disclosure_button_control")
                button->on_click()(0, click_source{});
        ASSERT_EQ(posted.size(), 1u);
        const auto& toggle = std::get<browse_messages::toggle_section_files>(posted[0].payload);
        EXPECT_EQ(toggle.section, section_commit_changes);
        // Of the cases that reach this line only the one with 401 files expects the flag to be
        // true; those with 400 and 2 files expect false.
        EXPECT_EQ(toggle.flag, c.files > 400);
    }
}

TEST_F(commit_details_test, a_same_named_file_of_another_commit_is_not_taken_for_this_one) {
    // The same file changes in two commits in a row. Both changes have the same path, but the ids
    // differ: the third commit's old content is the second commit's new content.
    repo.write("a.c", "1\n");
    repo.commit_all("first");
    repo.write("a.c", "1\n2\n");
    repo.commit_all("second");
    repo.write("a.c", "1\n2\n3\n4\n");
    repo.commit_all("third");
    const commit second = commit_of(repo, "HEAD~1");
    const auto second_files = changes_of(repo, "HEAD~2", "HEAD~1");
    const auto third_files = changes_of(repo, "HEAD~1", "HEAD");
    // The page still holds the third commit's diff when the second commit is shown.
    const auto stale = delivered(third_files, numstat(repo, "HEAD~1", "HEAD"));
    // This makes sure the names really are equal, so that the null result below can only come from
    // the ids.
    ASSERT_EQ(second_files[0].old_path, third_files[0].old_path);
    // Position 0 does hold a diff of that name, but its ids belong to the other change, so nothing
    // is returned. The right entry gives a pointer to the element in the list, not to a copy.
    EXPECT_EQ(find_delivered_diff(&stale, 0, second_files[0]), nullptr);
    EXPECT_EQ(find_delivered_diff(&stale, 0, third_files[0]), &stale[0]);

    const commit_details_record record =
        make_commit_details_record(inputs_for(second, &second_files, &stale));
    // With no diff of its own the entry must act as one still waiting: no counts, and the loading
    // icon in its body.
    const SP<control> entry = render_commit_details_body(record, 1)->create();
    for (label_control* label : controls_of<label_control>(*entry))
        EXPECT_EQ(std::string(label->class_text() ? label->class_text() : "").find("_annotation"),
                  std::string::npos)
            << "no counts of another commit's diff: " << label->text();
    std::vector<std::string> icons;
    for (icon_control* icon : controls_of<icon_control>(*entry))
        icons.push_back(icon->tool_tip);
    EXPECT_NE(std::find(icons.begin(), icons.end(), "Loading..."), icons.end());

    // Found by paths and ids even at another position.
    std::vector<loaded_file_diff> shifted = delivered(third_files, {});
    // The counts are left empty because the lookup goes by key alone. The second commit's diff
    // lands at index 1 while position 0 is asked for, so a lookup at the given position only would
    // miss it.
    const auto own = delivered(second_files, {});
    shifted.push_back(own[0]);
    EXPECT_EQ(find_delivered_diff(&shifted, 0, second_files[0]), &shifted[1]);
}

TEST_F(commit_details_test, a_page_rendered_again_updates_its_waiting_entries) {
    repo.write("a", "1\n");
    repo.write("b", "1\n");
    repo.commit_all("base");
    repo.write("a", "2\n");
    repo.write("b", "2\n");
    repo.commit_all("both");
    const commit shown = commit_of(repo, "HEAD");
    const auto files = changes_of(repo, "HEAD~1", "HEAD");
    // Declared ahead of the page and the entry, so the timers are destroyed after the controls
    // that may still wait on them.
    manual_timers timers;
    commit_details_inputs in = inputs_for(shown, &files, nullptr);
    in.context.timers = &timers.timers;
    // The inputs are copied in, not moved, because the same ones are used for the record and for
    // the second render.
    const SP<control> page = render_commit_details(in)->create();
    const commit_details_record record = make_commit_details_record(in);
    const SP<control> entry = render_commit_details_body(record, 1)->create();
    // The waiting entry's placeholder (which waits on the tab's timers) survives the next render.
    render_commit_details_body(record, 1)->update(*entry);
    // Both the single entry and the whole page are updated in place with unchanged inputs, as when
    // a page is rendered again before its diffs have come.
    render_commit_details(in)->update(*page);
    // Time moves only now, after both updates, so the icon found below shows that the placeholder
    // still works after being rendered again.
    timers.advance(100);
    EXPECT_TRUE(shows_body(*entry));
}

TEST_F(commit_details_test, the_line_history_query_quotes_the_path) {
    const ostrel::object_id commit_id = id_of("0123456789abcdef0123456789abcdef01234567");
    struct case_t {
        std::string path;
        std::vector<diff_line_bounds> bounds;
        std::string query;
    };
    const std::vector<case_t> cases = {
        {"src/a.c", {}, "file:\"src/a.c\" line:1-1 from:0123456789abcdef0123456789abcdef01234567"},
        {"say \"hi\".c",
         {{0, 0, 4, 6}},
         "file:\"say \\\"hi\\\".c\" line:5-6 from:0123456789abcdef0123456789abcdef01234567"},
        {"back\\slash",
         {{0, 0, 0, 1}, {0, 0, 9, 12}},
         "file:\"back\\\\slash\" line:1-12 from:0123456789abcdef0123456789abcdef01234567"},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(line_history_query(substring(c.path), c.bounds, commit_id), c.query);
}

TEST_F(commit_details_test, a_signed_commit_shows_what_git_verified) {
    test_support::temp_dir keys;
    const std::string home = "GNUPGHOME=" + keys.path();
    // Despite its name this runs git, with the key directory in the environment so that the gpg
    // started by git finds the new key and not the user's own.
    auto gpg = [&](const std::vector<std::string>& arguments) {
        return test_support::git_with_environment(repo.path(), arguments, {home});
    };
    // A throwaway key without a passphrase, made by gpg itself.
    const auto made = test_support::run_command({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                                                 "Signer <signer@example.com>", "ed25519", "sign", "never"},
                                                "", "", {home});
    // A machine where gpg is missing or cannot make a key skips the test, since that says nothing
    // about the details view.
    if (made.exit_code != 0)
        GTEST_SKIP() << "gpg could not make a key: " << made.err;
    repo.write("a", "signed\n");
    repo.git({"add", "-A"});
    // The signing key is set for this one command, so the repository's configuration stays as it
    // was.
    const auto signed_commit =
        gpg({"-c", "user.signingkey=signer@example.com", "commit", "-q", "-S", "-m", "signed"});
    ASSERT_EQ(signed_commit.exit_code, 0) << signed_commit.err;

    const commit shown = commit_of(repo, "HEAD");
    // The signature row depends on this flag. Without it the checks below would look for a row
    // that is not made.
    ASSERT_TRUE(shown.is_signed);
    struct case_t {
        std::string gnupg_home;
        const char* label;
    };
    // A key directory with nothing in it makes git check the same signature without the public
    // key, which gives the second expected label.
    test_support::temp_dir empty;
    const std::vector<case_t> cases = {{home, "Valid"}, {"GNUPGHOME=" + empty.path(), "No Public Key"}};
    for (const case_t& c : cases) {
        // The exit code is not checked, because git reports failure when the key is missing and
        // that is one of the wanted results.
        const auto verified = test_support::git_with_environment(
            repo.path(), {"verify-commit", "--raw", "HEAD"}, {c.gnupg_home});
        // The added newline gives the first status line a line break ahead of it, like the lines
        // after it. Output and error text are joined, since git writes the raw status to the error
        // stream.
        const signature_answer answer{signature_status_of("\n" + verified.out + verified.err),
                                      verified.out + verified.err};
        commit_details_inputs in = inputs_for(shown, nullptr, nullptr);
        in.signature = &answer;
        EXPECT_EQ(fields_of(*header_of(std::move(in)))["Signature"], c.label);
    }
    // No answer is set here. A signed commit then shows a placeholder, unlike an unsigned one,
    // which has no Signature row at all.
    commit_details_inputs waiting = inputs_for(shown, nullptr, nullptr);
    EXPECT_EQ(fields_of(*header_of(std::move(waiting)))["Signature"], "Loading\u2026");
}

// The header made with the tab's text services, where the message is a text field.
class commit_details_message_test : public resources_test::resource_fixture {
protected:
    static void SetUpTestSuite() { test_support::use_test_fonts(); }
    void SetUp() override { mount({{"Packages/", dir / "p", {}}}); }

    std::unique_ptr<control_builder> header_for(const commit& shown, bool editing, const std::string& typed) {
        // Files and diffs stay unset, so the record is about the header alone. The text
        // environment is what sets these inputs apart from those of the other fixture.
        commit_details_inputs in;
        in.shown = &shown;
        in.key_prefix = commit_file_key_prefix(shown.id, ostrel::object_id{});
        in.clock = clock_format::twenty_four_hour;
        in.context.post = post;
        in.context.environment = &environment;
        in.editing = editing;
        in.edited_text = typed;
        return render_commit_details_header(make_commit_details_record(std::move(in)));
    }

    git_repository repo;
    // Declared before the environment, which keeps a pointer to it. Members are destroyed in
    // reverse order, so the environment goes first.
    settings_loader settings_files{loader, nullptr};
    text_control_environment environment{&loader, &settings_files, nullptr, nullptr, false};
    std::vector<browse_page_message> posted;
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

// A field that held the text of an edit keeps nothing of it once the edit has ended: shown again
// outside an edit, the same field reads the commit's own message, not one the commit lacks.
TEST_F(commit_details_message_test, outside_an_edit_the_field_shows_the_commits_own_message) {
    repo.write("a", "1\n");
    repo.commit_all("B");
    const commit shown = commit_of(repo, "HEAD");
    const SP<control> made = header_for(shown, true, "B reworded")->create();
    // If there is not exactly one message field the lambda returns their number as text, so a
    // failed comparison says what was found, for example "0 message fields".
    const auto field_text = [&] {
        const std::vector<commit_message_control*> fields = controls_of<commit_message_control>(*made);
        return fields.size() == 1 ? fields[0]->text() : std::to_string(fields.size()) + " message fields";
    };
    // The field must really have held the edited text first, or the last check would pass without
    // showing anything.
    ASSERT_EQ(field_text(), "B reworded");

    const std::unique_ptr<control_builder> after = header_for(shown, false, "");
    // The second header has to fit the existing control. If it did not, a new control would be
    // made and the old field's text would never be put to the test.
    ASSERT_TRUE(after->can_update(made.get()));
    after->update(*made);
    EXPECT_EQ(field_text(), "B");
}

} // namespace
} // namespace details_test
