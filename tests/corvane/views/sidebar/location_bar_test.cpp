// The Locations tree over a repository made by git: its rows, keys, shape and context variables
// against what git lists, the texts of its rows, and what clicks, eyes, expansion and menus post.
#include "corvane/views/sidebar/location_bar.h"

#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "corvane/browse/support/message_names.h"
#include "corvane/page_render/support/loaded_page.h"
#include "corvane/views/sidebar/format_count.h"
#include "corvane/views/sidebar/location_actions.h"
#include "corvane/views/sidebar/location_rows.h"
#include "platform/menu/menu_item.h"
#include "support/temp_dir.h"
#include "text/snippets/content/snippet_content.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/tree/control.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"

#include "corvane/views/support/control_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using views_test::controls_of;

// The parts of a page the Locations tree reads, as the page render hands them.
location_reads reads(const browse_page& page) {
    return {page, page, page, page};
}

// The ref a checkout or a tag deletion names; empty for other commands.
std::string checkout_or_tag_ref(const git_command& command) {
    if (const auto* checkout = command.get_if<checkout_payload>())
        return checkout->ref;
    if (const auto* tag = command.get_if<delete_tag_payload>())
        return tag->ref;
    return {};
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            out.push_back(line);
    return out;
}

// main, a/b/c and topic pushed to a bare remote "origin" and fetched; feature/login only local;
// a remote "vault" without branches whose URL holds a password; tags v1, release/1.0 and v$ref;
// three stashes; a submodule "mod".
struct locations_repository : page_test::loaded_page {
    locations_repository() {
        commit_at("one", 1);
        repo.git({"branch", "-M", "main"});
        repo.git({"branch", "a/b/c"});
        repo.git({"branch", "topic"});
        repo.git({"branch", "remote-only"});
        repo.git({"clone", "-q", "--bare", repo.path(), remote_dir / "origin.git"});
        repo.git({"remote", "add", "origin", remote_dir / "origin.git"});
        repo.git({"fetch", "-q", "origin"});
        repo.git({"branch", "-D", "-q", "remote-only"});
        repo.git({"remote", "add", "vault", "https://keeper:s3cret@example.com/vault.git"});
        repo.git({"branch", "feature/login"});
        repo.git({"tag", "v1"});
        repo.git({"tag", "-a", "-m", "release", "release/1.0"});
        repo.git({"tag", "v$ref"});
        sub.write("s", "s\n");
        sub.commit_all("sub");
        repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.path(), "mod"});
        git_at(2, {"commit", "-q", "-m", "submodule"});
        for (int i = 0; i < 3; ++i) {
            repo.write("one", "stash " + std::to_string(i) + "\n");
            git_at(3 + i, {"stash", "push", "-q", "-m", "stash " + std::to_string(i)});
        }
        load_history();
    }

    test_support::temp_dir remote_dir;
    test_support::git_repository sub;
};

// One line per row: key, depth, parent row's key, children flag, descendant count.
std::vector<std::string> describe(const location_rows& rows) {
    std::vector<std::string> out;
    for (int32_t r = 0; r < rows.count(); ++r) {
        std::ostringstream line;
        line << rows.key(r) << " d" << rows.depth(r)
             << " p=" << (rows.parent(r) < 0 ? "-" : rows.key(rows.parent(r)))
             << (rows.has_children(r) ? " +" : "") << " n" << rows.descendant_count(r);
        out.push_back(line.str());
    }
    return out;
}

// The texts of every label a row builder makes, in tree order.
std::vector<std::string> label_texts(control_builder& builder) {
    SP<control> made = builder.create();
    std::vector<std::string> out;
    for (label_control* label : controls_of<label_control>(*made))
        out.push_back(label->text());
    return out;
}

class location_bar_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fixture = new locations_repository; }
    static void TearDownTestSuite() {
        delete fixture;
        fixture = nullptr;
    }
    static locations_repository* fixture;

    std::vector<browse_page_message> posted;
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

locations_repository* location_bar_test::fixture = nullptr;

TEST_F(location_bar_test, rows_follow_the_refs_git_lists) {
    const location_rows rows(reads(fixture->page));
    const std::string stash0 = fixture->repo.git({"rev-parse", "stash@{0}"}).substr(0, 40);
    const std::string stash1 = fixture->repo.git({"rev-parse", "stash@{1}"}).substr(0, 40);
    const std::string stash2 = fixture->repo.git({"rev-parse", "stash@{2}"}).substr(0, 40);
    const std::vector<std::string> expected = {
        "refs/heads/ d0 p=- + n7",
        "refs/heads/a/ d0 p=refs/heads/ + n2",
        "refs/heads/a/b/ d1 p=refs/heads/a/ + n1",
        "refs/heads/a/b/c d2 p=refs/heads/a/b/ n0",
        "refs/heads/feature/ d0 p=refs/heads/ + n1",
        "refs/heads/feature/login d1 p=refs/heads/feature/ n0",
        "refs/heads/main d0 p=refs/heads/ n0",
        "refs/heads/topic d0 p=refs/heads/ n0",
        "refs/remotes/ d0 p=- + n8",
        "refs/remotes/origin/ d0 p=refs/remotes/ + n6",
        "refs/remotes/origin/a/ d1 p=refs/remotes/origin/ + n2",
        "refs/remotes/origin/a/b/ d2 p=refs/remotes/origin/a/ + n1",
        "refs/remotes/origin/a/b/c d3 p=refs/remotes/origin/a/b/ n0",
        "refs/remotes/origin/main d1 p=refs/remotes/origin/ n0",
        "refs/remotes/origin/remote-only d1 p=refs/remotes/origin/ n0",
        "refs/remotes/origin/topic d1 p=refs/remotes/origin/ n0",
        "refs/remotes/vault/ d0 p=refs/remotes/ n0",
        "refs/tags/ d0 p=- + n4",
        "refs/tags/release/ d0 p=refs/tags/ + n1",
        "refs/tags/release/1.0 d1 p=refs/tags/release/ n0",
        "refs/tags/v$ref d0 p=refs/tags/ n0",
        "refs/tags/v1 d0 p=refs/tags/ n0",
        "refs/stash/ d0 p=- + n3",
        "refs/stash/" + stash0 + " d0 p=refs/stash/ n0",
        "refs/stash/" + stash1 + " d0 p=refs/stash/ n0",
        "refs/stash/" + stash2 + " d0 p=refs/stash/ n0",
        "submodules/ d0 p=- + n1",
        "submodules/mod d0 p=submodules/ n0",
    };
    EXPECT_EQ(describe(rows), expected);
    EXPECT_EQ(location_row_count(reads(fixture->page)), 28);
    EXPECT_EQ(location_row_key(reads(fixture->page), 28), "");
    EXPECT_EQ(rows.depth(28), -1);
    EXPECT_EQ(rows.parent(28), -1);

    // Every ref git lists is a leaf row, and no leaf is something git does not list.
    std::set<std::string> leaves;
    for (int32_t r = 0; r < rows.count(); ++r) {
        const std::string key = rows.key(r);
        if (!rows.has_children(r) && key.starts_with("refs/") && !key.starts_with("refs/stash/") &&
            key.back() != '/')
            leaves.insert(key);
    }
    const std::vector<std::string> listed = lines_of(fixture->repo.git(
        {"for-each-ref", "--format=%(refname)", "refs/heads", "refs/remotes", "refs/tags"}));
    EXPECT_EQ(leaves, std::set<std::string>(listed.begin(), listed.end()));
    // Stash rows in stash number order, as git lists them.
    const std::vector<std::string> stashes = lines_of(fixture->repo.git({"stash", "list", "--format=%H"}));
    ASSERT_EQ(stashes.size(), 3u);
    for (int32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(rows.stash_number(c), static_cast<uint32_t>(c));
        EXPECT_EQ(ostrel::to_hex(fixture->page.stashes[rows.stash_entry(c)].new_id),
                  stashes[static_cast<size_t>(c)]);
    }
    // The submodule row against git's status line " <commit> mod (...)".
    const std::string status = fixture->repo.git({"submodule", "status"});
    ASSERT_EQ(fixture->page.submodules.size(), 1u);
    EXPECT_EQ(status.substr(1, 40), ostrel::to_hex(fixture->page.submodules[0].head_id));
    EXPECT_NE(status.find(" mod"), std::string::npos);
}

TEST_F(location_bar_test, headings_count_their_sections_and_rows_show_their_names) {
    const location_rows rows(reads(fixture->page));
    const ostrel::owning_parsed_ref head = head_parsed_ref(fixture->page);
    const struct {
        int32_t row;
        std::vector<std::string> labels;
    } cases[] = {
        // Heading labels show their text in capitals without a theme saying otherwise.
        {0, {"BRANCHES (4)"}},
        {rows.heading_row(location_section::remotes), {"REMOTES (2)"}},
        {rows.heading_row(location_section::tags), {"TAGS (3)"}},
        {rows.heading_row(location_section::stashes), {"STASHES (3)"}},
        {rows.heading_row(location_section::submodules), {"SUBMODULES (1)"}},
        {2, {"b"}},
        {6, {"main"}},
        {rows.heading_row(location_section::stashes) + 1, {"On main: stash 2"}},
    };
    for (const auto& c : cases) {
        auto builder = render_location_row(rows, c.row, head, post, nullptr);
        ASSERT_TRUE(builder) << c.row;
        EXPECT_EQ(label_texts(*builder), c.labels) << rows.key(c.row);
    }
    EXPECT_FALSE(render_location_row(rows, rows.count(), head, post, nullptr));

    // The submodule row: its name, its branch and no change count while clean.
    auto submodule = render_location_row(rows, rows.count() - 1, head, post, nullptr);
    const std::vector<std::string> labels = label_texts(*submodule);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], "mod");
    EXPECT_EQ(labels[1], fixture->sub.git({"symbolic-ref", "--short", "HEAD"}).substr(0, labels[1].size()));
}

TEST_F(location_bar_test, context_variables_of_each_row_kind) {
    const location_rows rows(reads(fixture->page));
    const int32_t remotes = rows.heading_row(location_section::remotes);
    const struct {
        int32_t row;
        context_variable_map expected;
    } cases[] = {
        {0, {}},
        {1, {{"branch", "a/"}, {"ref", "refs/heads/a/"}}},
        {3, {{"branch", "a/b/c"}, {"ref", "refs/heads/a/b/c"}}},
        {remotes + 1, {{"remote", "origin"}, {"remote_url", fixture->remote_dir / "origin.git"}}},
        {remotes + 5, {{"branch", "origin/main"}, {"ref", "refs/remotes/origin/main"}}},
        // The variable keeps the URL whole for the commands that need it.
        {remotes + 8, {{"remote", "vault"}, {"remote_url", "https://keeper:s3cret@example.com/vault.git"}}},
        {rows.heading_row(location_section::tags) + 1,
         {{"ref", "refs/tags/release/"}, {"tag_name", "release/"}}},
        {rows.heading_row(location_section::tags) + 3, {{"ref", "refs/tags/v$ref"}, {"tag_name", "v$ref"}}},
        {rows.heading_row(location_section::stashes) + 2, {{"stash", "1"}}},
        {rows.count() - 1, {{"submodule_name", "mod"}, {"submodule_path", "mod"}}},
    };
    for (const auto& c : cases) {
        context_variable_map variables;
        rows.context_variables(c.row, variables);
        EXPECT_EQ(variables, c.expected) << rows.key(c.row);
    }
}

TEST_F(location_bar_test, a_remotes_tool_tip_hides_its_password) {
    const location_rows rows(reads(fixture->page));
    const int32_t vault = rows.heading_row(location_section::remotes) + 8;
    auto builder = render_location_row(rows, vault, head_parsed_ref(fixture->page), post, nullptr);
    SP<control> made = builder->create();
    const std::vector<label_control*> labels = controls_of<label_control>(*made);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text(), "vault");
    const std::string tip = labels[0]->tool_tip();
    EXPECT_EQ(tip.find("s3cret"), std::string::npos) << tip;
    EXPECT_NE(tip.find("example.com/vault.git"), std::string::npos) << tip;
    // A remote without branches has no eye.
    EXPECT_TRUE(controls_of<button_control>(*made).empty());
}

int32_t row_of(const location_rows& rows, const std::string& key) {
    for (int32_t r = 0; r < rows.count(); ++r)
        if (rows.key(r) == key)
            return r;
    ADD_FAILURE() << "no row " << key;
    return -1;
}

std::string ref_text(const ostrel::owning_parsed_ref& ref) {
    return std::to_string(static_cast<int>(ref.kind)) + ":" + ref.name;
}

// What a posted message asks for, in one line.
std::string describe(const browse_page_message& message) {
    std::string out(message_names::name_of(message));
    if (const auto* m = std::get_if<browse_messages::navigate_to_commit>(&message.payload))
        out += " " + ostrel::to_hex(m->commit);
    else if (const auto* m = std::get_if<browse_messages::set_ref_hidden>(&message.payload))
        out += " " + ref_text(m->ref) + (m->hidden ? " hidden" : " shown");
    else if (const auto* m = std::get_if<browse_messages::hide_all_refs_except>(&message.payload))
        out += " " + ref_text(m->ref);
    else if (const auto* m = std::get_if<browse_messages::set_ref_expanded>(&message.payload))
        out += " " + m->name + (m->erase ? " erase" : "") + (m->expanded ? " expanded" : " collapsed");
    else if (const auto* m = std::get_if<browse_messages::open_submodule>(&message.payload))
        out += " " + m->path;
    else if (const auto* m = std::get_if<browse_messages::run_git_command>(&message.payload))
        out +=
            " " + std::to_string(static_cast<int>(m->command.kind())) + " " + checkout_or_tag_ref(m->command);
    else if (const auto* m = std::get_if<browse_messages::confirm_git_command>(&message.payload)) {
        out += " [" + m->title + "|" + m->button_caption + "|" + m->message + "] " +
               std::to_string(static_cast<int>(m->command.kind()));
        if (m->command.kind() == git_command_kind::create_branch)
            out += " " + m->command.get<create_branch_payload>().name + " from " +
                   m->command.get<create_branch_payload>().start_point;
        else
            out += " " + checkout_or_tag_ref(m->command);
    } else if (const auto* m = std::get_if<browse_messages::show_command_palette>(&message.payload)) {
        inline_buffer arguments;
        m->arguments.write_json(arguments);
        out += " " + m->command + " " + arguments.view().to_string();
    }
    return out;
}

std::vector<std::string> describe(const std::vector<browse_page_message>& messages) {
    std::vector<std::string> out;
    for (const browse_page_message& m : messages)
        out.push_back(describe(m));
    return out;
}

px_mouse_button_event_t mouse(int32_t button, int32_t clicks, uint32_t modifiers = 0) {
    return {{4, 4}, 1, button, clicks, modifiers};
}

TEST_F(location_bar_test, clicks_navigate_check_out_and_open) {
    locations_repository& r = *fixture;
    const location_rows rows(reads(r.page));
    const std::string topic = r.repo.git({"rev-parse", "topic"}).substr(0, 40);
    const std::string release = r.repo.git({"rev-parse", "release/1.0^{commit}"}).substr(0, 40);
    const std::string stash0 = r.repo.git({"rev-parse", "stash@{0}"}).substr(0, 40);
    const auto left = [](int32_t clicks) { return mouse(px_button_left, clicks); };
    const struct {
        std::string key;
        px_mouse_button_event_t event;
        std::vector<std::string> posted;
    } cases[] = {
        {"refs/heads/topic", left(1), {"navigate_to_commit " + topic}},
        {"refs/heads/topic", left(2), {"run_git_command 13 topic"}},
        // Releases, modified clicks, other buttons and folders leave the row to the tree.
        {"refs/heads/topic", left(0), {}},
        {"refs/heads/topic", mouse(px_button_left, 1, px_mod_alt), {}},
        {"refs/heads/topic", mouse(px_button_left, 2, px_mod_ctrl), {}},
        {"refs/heads/topic", mouse(3, 1), {}},
        {"refs/heads/a/", left(2), {}},
        {"refs/remotes/origin/", left(2), {}},
        {"refs/remotes/origin/topic", left(1), {"navigate_to_commit " + topic}},
        {"refs/remotes/origin/topic", left(2), {"run_git_command 13 topic"}},
        {"refs/remotes/origin/a/b/c", left(2), {"run_git_command 13 a/b/c"}},
        {"refs/remotes/origin/remote-only",
         left(2),
         {"confirm_git_command [Confirm Create Local Branch|Create Local Branch|No local branch exists for "
          "origin/remote-only. Create local branch remote-only?] 14 remote-only from origin/remote-only"}},
        {"refs/tags/release/1.0", left(1), {"navigate_to_commit " + release}},
        {"refs/tags/release/1.0", left(2), {"navigate_to_commit " + release}},
        {"refs/tags/release/1.0", mouse(px_button_left, 1, px_mod_shift), {}},
        {"refs/stash/" + stash0, left(1), {"navigate_to_commit " + stash0}},
        {"submodules/mod", left(1), {}},
        {"submodules/mod", left(2), {"open_submodule mod"}},
        {"refs/heads/", left(1), {}},
    };
    for (const auto& c : cases) {
        posted.clear();
        const bool acted = location_row_clicked(rows, row_of(rows, c.key), c.event, post);
        EXPECT_EQ(describe(posted), c.posted)
            << c.key << " button " << c.event.button << " clicks " << c.event.click_count;
        EXPECT_EQ(acted, !c.posted.empty()) << c.key;
    }
}

TEST_F(location_bar_test, hidden_refs_are_shown_before_the_history_goes_to_them) {
    locations_repository& r = *fixture;
    const location_rows rows(reads(r.page));
    const std::string topic = r.repo.git({"rev-parse", "topic"}).substr(0, 40);
    const std::string v1 = r.repo.git({"rev-parse", "v1"}).substr(0, 40);
    const std::string stash0 = r.repo.git({"rev-parse", "stash@{0}"}).substr(0, 40);
    r.page.set_ref_excluded({ostrel::ref_kind::local_branch, "topic"}, true);
    r.page.set_ref_excluded({ostrel::ref_kind::remote_branch, "origin/"}, true);
    r.page.set_ref_excluded({ostrel::ref_kind::tag, ""}, true);
    r.page.set_ref_excluded({ostrel::ref_kind::stash, ""}, true);
    const struct {
        std::string key;
        px_mouse_button_event_t event;
        std::vector<std::string> posted;
    } cases[] = {
        {"refs/heads/topic",
         mouse(px_button_left, 1),
         {"set_ref_hidden 0:topic shown", "navigate_to_commit " + topic}},
        // A branch hidden through its remote's folder.
        {"refs/remotes/origin/topic",
         mouse(px_button_left, 1),
         {"set_ref_hidden 1:origin/topic shown", "navigate_to_commit " + topic}},
        {"refs/tags/v1", mouse(px_button_left, 1), {"set_ref_hidden 2: shown", "navigate_to_commit " + v1}},
        // Any button shows the stashes again; only a plain click navigates.
        {"refs/stash/" + stash0, mouse(3, 1), {"set_ref_hidden 3: shown"}},
        {"refs/stash/" + stash0,
         mouse(px_button_left, 1),
         {"set_ref_hidden 3: shown", "navigate_to_commit " + stash0}},
    };
    for (const auto& c : cases) {
        posted.clear();
        location_row_clicked(rows, row_of(rows, c.key), c.event, post);
        EXPECT_EQ(describe(posted), c.posted) << c.key;
    }
    r.page.excluded_refs.clear();
    r.page.excluded_ref_prefixes.clear();
}

TEST_F(location_bar_test, expansion_stores_only_what_differs_from_the_default) {
    browse_page& page = fixture->page;
    const location_rows rows(reads(page));
    const struct {
        std::string key;
        const char* stored; // the map's entry for the key before the change, if any
        bool expanded;
        std::vector<std::string> posted;
    } cases[] = {
        {"refs/heads/", nullptr, false, {"set_ref_expanded refs/heads collapsed"}},
        {"refs/heads/", "false", true, {"set_ref_expanded refs/heads erase expanded"}},
        {"refs/heads/a/", nullptr, true, {"set_ref_expanded refs/heads/a expanded"}},
        {"refs/heads/a/", "true", false, {"set_ref_expanded refs/heads/a erase collapsed"}},
        {"refs/remotes/origin/", nullptr, true, {"set_ref_expanded refs/remotes/origin expanded"}},
        {"submodules/", nullptr, true, {"set_ref_expanded submodules expanded"}},
        // What the page already holds, as the tree reports when it is made, posts nothing.
        {"refs/heads/", nullptr, true, {}},
        {"refs/heads/a/", nullptr, false, {}},
        {"refs/heads/a/", "true", true, {}},
    };
    for (const auto& c : cases) {
        page.expanded_refs.clear();
        const int32_t row = row_of(rows, c.key);
        if (c.stored)
            page.expanded_refs.insert(rows.expansion_key(row), std::string(c.stored) == "true");
        posted.clear();
        location_row_expanded(rows, row, c.expanded, post);
        EXPECT_EQ(describe(posted), c.posted) << c.key << (c.stored ? c.stored : "");
    }
    // Stored entries decide; without one only the Branches heading starts open.
    page.expanded_refs.clear();
    EXPECT_TRUE(rows.initially_expanded(0));
    EXPECT_FALSE(rows.initially_expanded(row_of(rows, "refs/heads/a/")));
    page.expanded_refs.insert("refs/heads/a", true);
    page.expanded_refs.insert("refs/heads", false);
    EXPECT_TRUE(rows.initially_expanded(row_of(rows, "refs/heads/a/")));
    EXPECT_FALSE(rows.initially_expanded(0));
    page.expanded_refs.clear();
}

TEST_F(location_bar_test, a_conflicted_revert_asks_before_a_checkout) {
    page_test::loaded_page r;
    r.commit_at("f", 1);
    r.repo.git({"branch", "-M", "main"});
    r.repo.git({"branch", "other"});
    r.repo.write("f", "two\n");
    r.git_at(2, {"commit", "-q", "-am", "two"});
    r.repo.write("f", "three\n");
    r.git_at(3, {"commit", "-q", "-am", "three"});
    const test_support::command_output revert =
        test_support::git_with_environment(r.repo.path(), {"revert", "--no-edit", "HEAD~1"}, {});
    ASSERT_NE(revert.exit_code, 0) << "the revert was meant to conflict";
    r.rescan();
    ASSERT_FALSE(ostrel::object_id_is_zero(r.page.revert_head));
    const location_rows rows(reads(r.page));
    location_row_clicked(rows, row_of(rows, "refs/heads/other"), mouse(px_button_left, 2), post);
    EXPECT_EQ(describe(posted), std::vector<std::string>{
                                    "confirm_git_command [Confirm Checkout Branch|Checkout Branch|This will "
                                    "abort the in-progress revert and clear the revert message.\n\nAre you "
                                    "sure you want to continue?] 13 other"});
}

TEST_F(location_bar_test, eye_buttons_hide_show_and_isolate) {
    const ostrel::owning_parsed_ref topic{ostrel::ref_kind::local_branch, "topic"};
    const ostrel::owning_parsed_ref tags{ostrel::ref_kind::tag, ""};
    const struct {
        bool hidden, only, group;
        ostrel::owning_parsed_ref ref;
        uint32_t modifiers;
        const char* icon;
        std::string tip;
        std::string posted;
    } cases[] = {
        {false, false, false, topic, 0, "icon_visible",
         "Hide Branch in Graph\nAlt click to show only this branch", "set_ref_hidden 0:topic hidden"},
        {true, false, false, topic, 0, "icon_hidden",
         "Show Branch in Graph\nAlt click to show only this branch", "set_ref_hidden 0:topic shown"},
        {false, false, true, tags, px_mod_alt, "icon_visible",
         "Hide Group in Graph\nAlt click to show only this group", "hide_all_refs_except 2:"},
        {false, true, false, topic, px_mod_alt, "icon_visible",
         "Hide Branch in Graph\nAlt click to show all branches", "show_all_refs"},
    };
    for (const auto& c : cases) {
        posted.clear();
        SP<control> made = render_toggle_visibility_button(post, c.hidden, c.only, c.group, c.ref)->create();
        auto* button = dynamic_cast<button_control*>(made.get());
        ASSERT_TRUE(button);
        EXPECT_EQ(button->tool_tip, c.tip);
        ASSERT_TRUE(button->first_child());
        EXPECT_STREQ(button->first_child()->class_text(), c.icon);
        button->on_click()(c.modifiers, click_source{});
        EXPECT_EQ(describe(posted), std::vector<std::string>{c.posted}) << c.tip;
    }
}

TEST_F(location_bar_test, ahead_and_behind_buttons) {
    const branch_upstream_counts both{"origin/main", 2, 1};
    const struct {
        branch_upstream_counts stats;
        bool current;
        std::vector<std::string> classes;
        std::vector<std::string> tips;
        std::vector<std::string> posted;
    } cases[] = {
        {both,
         true,
         {"branch_stat left", "branch_stat right"},
         {"1 commit behind origin/main\nClick to pull changes",
          "2 commits ahead of origin/main\nClick to push changes"},
         {"show_command_palette pull {}", R"(show_command_palette push {"branch": "main", "prompt": true})"}},
        {{"origin/main", 0, 3},
         false,
         {"branch_stat"},
         {"3 commits behind origin/main\nClick to checkout this branch"},
         {R"(show_command_palette checkout_branch {"selection": "main"})"}},
    };
    for (const auto& c : cases) {
        posted.clear();
        SP<control> made = render_branch_stats(c.stats, substring("main"), c.current, post)->create();
        std::vector<std::string> classes, tips;
        for (button_control* button : controls_of<button_control>(*made)) {
            classes.push_back(button->class_text() ? button->class_text() : "");
            const std::vector<label_control*> labels = controls_of<label_control>(*button);
            ASSERT_EQ(labels.size(), 1u);
            tips.push_back(labels[0]->tool_tip());
            button->on_click()(0, click_source{});
        }
        EXPECT_EQ(classes, c.classes);
        EXPECT_EQ(tips, c.tips);
        EXPECT_EQ(describe(posted), c.posted);
    }
}

TEST(format_count_test, one_is_singular) {
    const struct {
        uint64_t count;
        const char* noun;
        const char* text;
    } cases[] = {{1, "commit", "1 commit"},
                 {3, "commit", "3 commits"},
                 {0, "untracked file", "0 untracked files"},
                 {1, "modified file", "1 modified file"},
                 {2, "modified file", "2 modified files"}};
    for (const auto& c : cases)
        EXPECT_EQ(format_count(c.count, c.noun), c.text);
}

TEST(location_rows_test, a_page_without_refs_has_five_empty_headings) {
    browse_page page;
    const location_rows rows(reads(page));
    ASSERT_EQ(rows.count(), 5);
    for (int32_t r = 0; r < 5; ++r) {
        EXPECT_EQ(rows.place(r).index, -1);
        EXPECT_TRUE(rows.has_children(r));
        EXPECT_EQ(rows.descendant_count(r), 0);
        EXPECT_EQ(rows.parent(r), -1);
    }
    EXPECT_EQ(render_location_heading("Branches", 0)->text, "Branches (0)");
    // The heading's text is cut to its buffer rather than overflowing it.
    EXPECT_EQ(render_location_heading(std::string(80, 'x').c_str(), 7)->text.size(), 63u);
}

TEST(location_rows_test, the_refs_filter_narrows_counts_and_stash_rows) {
    browse_page page;
    page.local_branches = {{"main", {}}, {"feature/login", {}}, {"fix", {}}};
    page.tags = {{"v1", {}}, {"v2", {}}};
    for (const char* message : {"On main: oldest", "On main: fix it", "On main: newest"}) {
        ostrel::reflog_entry stash;
        stash.message = message;
        page.stashes.push_back(stash);
    }
    page.refs_filter_visible = true;
    page.refs_filter = " fi ";
    browse_page_changes changes;
    page.refilter_refs(changes, row_animation::none);
    const location_rows rows(reads(page));
    EXPECT_EQ(rows.heading_count(location_section::branches), 2u); // feature/login, fix
    EXPECT_EQ(rows.heading_count(location_section::tags), 0u);
    ASSERT_EQ(rows.section_size(location_section::stashes), 1);
    // "fix it" is the middle of three: stash number 1.
    EXPECT_EQ(rows.stash_number(0), 1u);
    // The filter's row changes arrive at the rows of their sections.
    const row_change_list moved = rows.changes(changes);
    ASSERT_FALSE(moved.empty());
    for (const row_change& c : moved)
        EXPECT_GE(c.index, 1);
}

class location_menu_test : public resources_test::resource_fixture {
protected:
    void SetUp() override {
        const char* const menus[][2] = {
            {"Branch.velvane-menu", R"([{"caption": "Delete $branch", "command": "delete_branch"}])"},
            {"Tag.velvane-menu", R"([{"caption": "Delete tag", "command": "delete_tag"}])"},
            {"Remote Tag.velvane-menu",
             R"([{"caption": "From $remote", "command": "delete_remote_tag", "args": {"remote": "$remote", "ref": "$ref"}}])"},
        };
        for (const auto& [name, text] : menus)
            test_support::write_file(dir / ("packages/Default/" + std::string(name)), text);
        mount({{"Packages/", dir / "packages", {}}});
        page.tags = {{"old/one", {}}, {"v$ref", {}}};
        browse_page_changes changes;
        page.refilter_tags(changes, row_animation::none);
    }

    std::vector<std::string> lines(int32_t row) {
        menu_item_t root;
        location_row_menu(location_rows(reads(page)), row, &loader, root, arena);
        std::vector<std::string> out;
        for (const menu_item_t& item : root.children) {
            out.push_back(item.caption ? item.caption : "");
            for (const menu_item_t& child : item.children)
                out.push_back(std::string("  ") + (child.caption ? child.caption : ""));
        }
        return out;
    }

    browse_page page;
    memory_arena arena{2048, 2048};
};

TEST_F(location_menu_test, tags_add_their_remote_deletions) {
    const location_rows rows(reads(page));
    const int32_t tags = rows.heading_row(location_section::tags);
    ASSERT_EQ(rows.key(tags + 3), "refs/tags/v$ref");
    // A tag folder has no menu.
    EXPECT_EQ(location_menu_name(rows, tags + 1), nullptr);
    EXPECT_TRUE(lines(tags + 1).empty());

    page.remotes = {"origin"};
    EXPECT_EQ(lines(tags + 3), (std::vector<std::string>{"Delete tag", "From origin"}));
    page.remotes = {"origin", "upstream"};
    EXPECT_EQ(lines(tags + 3), (std::vector<std::string>{"Delete tag", "Delete v$ref from remote",
                                                         "  From origin", "  From upstream"}));

    // The command expands its arguments once more when it runs: the tag must come back unchanged.
    menu_item_t root;
    location_row_menu(location_rows(reads(page)), tags + 3, &loader, root, arena);
    ASSERT_EQ(root.children.size(), 2u);
    const menu_item_t& from_origin = root.children[1].children.at(0);
    const std::string command = from_origin.command;
    json_parse_result parsed = parse_json(substring(command.substr(command.find(' ') + 1)));
    ASSERT_TRUE(parsed.ok()) << command;
    const std::string ref = parsed.document.members().at("ref").string_value();
    EXPECT_EQ(expand_variables(ref, {{"ref", "refs/heads/elsewhere"}}), "refs/tags/v$ref");
}

TEST_F(location_menu_test, each_row_kind_names_its_menu) {
    page.local_branches = {{"a/b", {}}};
    page.remotes = {"origin"};
    page.remote_branches = {{"origin/main", {}}};
    ostrel::reflog_entry stash;
    page.stashes = {stash};
    page.submodules.resize(1);
    browse_page_changes changes;
    page.refilter_refs(changes, row_animation::none);
    const location_rows rows(reads(page));
    std::vector<std::string> names;
    for (int32_t r = 0; r <= rows.count(); ++r) {
        const char* name = location_menu_name(rows, r);
        names.push_back(name ? name : "-");
    }
    const std::vector<std::string> expected = {
        "Branch Section.velvane-menu",
        "Branch Folder.velvane-menu",
        "Branch.velvane-menu",
        "Remote Section.velvane-menu",
        "Remote.velvane-menu",
        "Remote Branch.velvane-menu",
        "Tag Section.velvane-menu",
        "-",
        "Tag.velvane-menu",
        "Tag.velvane-menu",
        "Stash Section.velvane-menu",
        "Stash.velvane-menu",
        "Submodule Section.velvane-menu",
        "Submodule.velvane-menu",
        "-",
    };
    EXPECT_EQ(names, expected);
    // The branch's menu is read as written: its variables belong to the row when a command runs.
    EXPECT_EQ(lines(2), std::vector<std::string>{"Delete $branch"});
}

} // namespace
