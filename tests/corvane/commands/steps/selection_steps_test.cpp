// How commands read text arguments, the branch and ref name rules, and the ref, tag and remote
// steps: what they list, preselect, store and preview.
#include "../support/command_fixture.h"
#include "corvane/commands/arguments/command_arguments.h"
#include "corvane/commands/arguments/ref_names.h"
#include "corvane/commands/steps/name_steps.h"
#include "corvane/commands/steps/ref_steps.h"

#include <gtest/gtest.h>

namespace {

using commands_test::id_of;
using commands_test::json;

// Calls the argument helpers and the input steps directly, with no palette around them, and
// compares what comes back. The steps run over a browse_page built by hand, mostly the one in
// ref_page. A step's items fills an input_items with rows, caption, selected row and input text,
// item_value turns a row's position and text into the value to store, and initial_value gives what
// a step offers unasked. Positions tie these together: item_value must count rows in the same
// order in which items listed them.
TEST(command_arguments, find_expanded_string_reads_texts_and_expands_only_with_a_dollar) {
    struct expand_case {
        const char* args;
        bool found;
        const char* out;
    };
    // "empty" is defined but expands to nothing, and the helper reports it just like the undefined
    // "missing": not found, with out cleared. A literal "" holds no dollar and does count as
    // found.
    const context_variable_map context = {{"branch", "main"}, {"empty", ""}};
    const expand_case cases[] = {
        {R"({"k": ""})", true, ""},
        {R"({"k": "plain text"})", true, "plain text"},
        {R"({"k": "$branch"})", true, "main"},
        {R"({"k": "on ${branch}!"})", true, "on main!"},
        {R"({"k": "$empty"})", false, ""},
        {R"({"k": "$missing"})", false, ""},
        {R"({"k": 5})", false, "unchanged"},
        {R"({"other": "x"})", false, "unchanged"},
        {R"(["k"])", false, "unchanged"},
    };
    for (const expand_case& c : cases) {
        // The sentinel tells an output that was cleared from one that was never written. A missing
        // key, a number or an array of arguments must leave it alone, while a failed expansion
        // replaces it with "".
        std::string out = "unchanged";
        EXPECT_EQ(find_expanded_string(json(c.args), context, "k", out), c.found) << c.args;
        EXPECT_EQ(out, c.out) << c.args;
    }
    // The default is the opposite of the stored value, so a false result can only have come from
    // the arguments.
    EXPECT_TRUE(read_bool(json(R"({"b": false})"), "b", true) == false);
    EXPECT_TRUE(read_bool(json(R"({"b": "false"})"), "b", true)) << "not a boolean: the default";
}

// Ends are trimmed before the inner spaces are replaced, and each inner space becomes its own
// dash: "a  b" gives two dashes, and a text of spaces alone gives "".
TEST(ref_names, typed_branch_names_and_local_names_of_remote_branches) {
    // The inputs are std::string because one of them starts with a NUL. It is built with an
    // explicit length of 3, as a plain literal would end at that NUL and test the empty text
    // instead.
    const std::pair<std::string, std::string> typed[] = {
        {" a b ", "a-b"},
        {"a  b", "a--b"},
        {"  my new branch ", "my-new-branch"},
        {std::string("\0x\0", 3), "x"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& [in, out] : typed)
        EXPECT_EQ(branch_name_from_input(in), out) << '"' << in << '"';
    // The cut is at the first slash only, so "origin/feature/x" keeps "feature/x". With no slash,
    // or nothing behind it, there is no local name and the result is empty.
    const std::pair<const char*, const char*> remote[] = {
        {"origin/feature/x", "feature/x"},
        {"origin", ""},
        {"origin/", ""},
        {"/x", "x"},
    };
    for (const auto& [in, out] : remote)
        EXPECT_EQ(remote_branch_local_name(in), out) << in;
}

// The tests count on this order: in the combined list locals take rows 0 to 2, remote branches 3
// and 4, tags 5 and 6. "v1" is both a local branch and a tag, so its bare name is ambiguous.
struct ref_page {
    browse_page page;
    ref_page() {
        page.local_branches = {{"dev", id_of(1)}, {"main", id_of(2)}, {"v1", id_of(3)}};
        page.remote_branches = {{"origin/dev", id_of(1)}, {"origin/main", id_of(2)}};
        page.tags = {{"v1", id_of(3)}, {"v2", id_of(4)}};
        page.remotes = {"origin", "upstream"};
        // HEAD is on main, which is row 1. A default ref_target stands for a detached HEAD in the
        // preselect test.
        page.head_ref = {true, "refs/heads/main", {}};
    }
};

TEST(ref_steps, resolve_ref_name_looks_bare_names_up_locals_first) {
    ref_page r;
    struct resolve_case {
        const char* name;
        ostrel::ref_kind kind;
        const char* short_name;
    };
    // A full name goes straight to its kind, so "refs/tags/v1" reaches the tag although the bare
    // "v1" finds the branch. An unknown name is no failure: it comes back unchanged with kind
    // other.
    const resolve_case cases[] = {
        {"refs/tags/v1", ostrel::ref_kind::tag, "v1"},
        {"v1", ostrel::ref_kind::local_branch, "v1"},
        {"v2", ostrel::ref_kind::tag, "v2"},
        {"origin/dev", ostrel::ref_kind::remote_branch, "origin/dev"},
        {"nowhere", ostrel::ref_kind::other, "nowhere"},
    };
    for (const resolve_case& c : cases) {
        const ostrel::owning_parsed_ref ref = resolve_ref_name(r.page, c.name);
        EXPECT_EQ(ref.kind, c.kind) << c.name;
        EXPECT_EQ(ref.name, c.short_name) << c.name;
    }
}

TEST(ref_steps, list_locals_remotes_then_tags_with_kinds_and_store_by_position) {
    ref_page r;
    select_ref_input_handler step(command_reads(r.page), "ref");
    input_items out;
    // A step with rows to pick from returns 1; the text entry steps in name_steps below return 0.
    EXPECT_EQ(step.items(value::make_object(), {}, out), 1);
    EXPECT_EQ(out.caption, "Branch or Tag Name");
    std::vector<std::string> rows;
    std::string letters;
    for (const input_item& item : out.items)
        rows.push_back(item.text);
    // Kinds run parallel to the rows, one per item, so the letters spell the grouping: three
    // locals, two remotes, two tags.
    for (const item_kind& k : out.kinds.kinds)
        letters += k.letter;
    EXPECT_EQ(rows, (std::vector<std::string>{"dev", "main", "v1", "origin/dev", "origin/main", "v1", "v2"}));
    EXPECT_TRUE(out.kinds.show);
    EXPECT_EQ(letters, "LLLRRTT");
    EXPECT_EQ(out.kinds.kinds[3], (item_kind{15, 'R', "Remote Branch"}));
    EXPECT_EQ(out.selected, 1) << "HEAD's branch";
    // The same name as a branch and as a tag is told apart by its row.
    EXPECT_TRUE(step.item_value(2, "v1").equals(value("refs/heads/v1")));
    EXPECT_TRUE(step.item_value(3, "origin/dev").equals(value("refs/remotes/origin/dev")));
    // Row 5 is 3 locals plus 2 remote branches, hence the first tag. The text "v1" alone would not
    // tell it from row 2.
    EXPECT_TRUE(step.item_value(5, "v1").equals(value("refs/tags/v1")));

    select_branch_input_handler branch(command_reads(r.page), "branch");
    input_items branches;
    branch.items(value::make_object(), {}, branches);
    EXPECT_EQ(branches.caption, "Branch Name");
    EXPECT_EQ(branches.items.size(), 5u) << "no tags";
    // The branch step stores a local branch by its bare name but a remote one by its full ref,
    // unlike the ref step, which stored "refs/heads/v1" for a local.
    EXPECT_TRUE(branch.item_value(1, "main").equals(value("main")));
    EXPECT_TRUE(branch.item_value(4, "origin/main").equals(value("refs/remotes/origin/main")));

    // Only one group: no kinds.
    select_ref_input_handler tags_only(command_reads(r.page), "ref");
    tags_only.skip_local = true;
    input_items only;
    tags_only.items(value::make_object(), {}, only);
    EXPECT_FALSE(only.kinds.show);
    EXPECT_TRUE(only.kinds.kinds.empty());
    // Leaving out the locals shifts the positions: row 0 is now "origin/dev" instead of "dev", so
    // item_value has to honour skip_local as items does.
    EXPECT_TRUE(tags_only.item_value(0, "origin/dev").equals(value("refs/remotes/origin/dev")));
}

TEST(ref_steps, preselect_and_prefill) {
    ref_page r;
    struct preselect_case {
        const char* preselect;
        bool detached;
        int32_t selected;
        const char* text;  // with prefill
        const char* value; // initial value with prefill; empty: null
    };
    // Only a full ref name selects a row: "refs/tags/v2" is row 3 + 2 + 1 = 6, while the bare "v2"
    // selects none. A bare name still fills the text, and its value is qualified for the tag "v2"
    // but stays "main" for the local branch.
    const preselect_case cases[] = {
        {"", false, 1, "main", ""},
        {"", true, -1, "", ""},
        {"refs/remotes/origin/dev", false, 3, "origin/dev", "refs/remotes/origin/dev"},
        {"refs/tags/v2", true, 6, "v2", "refs/tags/v2"},
        {"v2", false, -1, "v2", "refs/tags/v2"},
        {"main", false, -1, "main", "main"},
        {"nowhere", false, -1, "nowhere", "nowhere"},
    };
    for (const preselect_case& c : cases) {
        r.page.head_ref = c.detached ? ostrel::ref_target{} : ostrel::ref_target{true, "refs/heads/main", {}};
        select_ref_input_handler step(command_reads(r.page), "ref", c.preselect);
        input_items plain;
        step.items(value::make_object(), {}, plain);
        EXPECT_EQ(plain.selected, c.selected) << c.preselect;
        EXPECT_EQ(plain.text, "") << c.preselect;
        // A selected row alone is not an offered value; without prefill the user still has to
        // confirm it.
        EXPECT_TRUE(step.initial_value(value::make_object(), {}).is_null()) << "without prefill";
        step.prefill = true;
        input_items filled;
        step.items(value::make_object(), {}, filled);
        EXPECT_EQ(filled.text, c.text) << c.preselect;
        const value initial = step.initial_value(value::make_object(), {});
        // An empty expected value means null. With no preselect, HEAD's branch may fill the text,
        // yet it is not offered as a value.
        if (*c.value)
            EXPECT_TRUE(initial.equals(value(c.value))) << c.preselect;
        else
            EXPECT_TRUE(initial.is_null()) << c.preselect;
    }
}

TEST(remote_step, selects_the_only_remote_or_the_one_asked_for) {
    ref_page r;
    // The step keeps a pointer to the page, so the shorter remotes list assigned further down is
    // seen by this same step.
    select_remote_input_handler step(&r.page, "remote", 1);
    input_items out;
    step.items(json(R"({"remote": "$r"})"), {{"r", "upstream"}}, out);
    EXPECT_EQ(out.caption, "Remote");
    EXPECT_EQ(out.selected, 1);
    EXPECT_EQ(out.text, "upstream");
    EXPECT_TRUE(
        step.initial_value(json(R"({"remote": "$r"})"), {{"r", "upstream"}}).equals(value("upstream")));
    // With two remotes and no argument there is no single answer, so nothing is offered.
    EXPECT_TRUE(step.initial_value(value::make_object(), {}).is_null());
    EXPECT_EQ(step.display_text(value("origin"), "origin\xE2\x80\xA6"), "origin\xE2\x80\xA6");

    r.page.remotes = {"origin"};
    input_items single;
    // The only remote wins even over an argument that names another one.
    step.items(json(R"({"remote": "upstream"})"), {}, single);
    EXPECT_EQ(single.selected, 0);
    EXPECT_EQ(single.text, "origin");
    EXPECT_TRUE(step.initial_value(json(R"({"remote": "upstream"})"), {}).equals(value("origin")));
    // With 0 as the last argument not even a single remote is offered.
    select_remote_input_handler no_offer(&r.page, "remote", 0);
    EXPECT_TRUE(no_offer.initial_value(value::make_object(), {}).is_null());
}

TEST(tag_step, previews_the_commit_a_loaded_tag_points_to) {
    ref_page r;
    commands_test::make_history(r.page, 2);
    {
        const locked_graph graph = r.page.lock_graph();
        // Only this commit gets a subject, so the preview of v1 quotes it while v2, on the commit
        // without one, falls back to the full hex id.
        graph.set_subject(graph.find_commit(id_of(0x10)), substring("Add the thing"));
        tag_record* v1 = graph.get_or_add_tag(substring("v1"));
        v1->target = id_of(0x10);
        v1->loaded = 1;
        tag_record* v2 = graph.get_or_add_tag(substring("v2"));
        v2->target = id_of(0x11);
        v2->loaded = 1;
    }
    // The rows come from page.tags, whereas the previews read the graph's tag records, so v3 has
    // to be added in both places.
    r.page.tags.push_back({"v3", id_of(5)});
    {
        const locked_graph graph = r.page.lock_graph();
        tag_record* v3 = graph.get_or_add_tag(substring("v3"));
        v3->target = id_of(0x55); // not in the graph's loaded commits
        v3->loaded = 1;
        // This creates the commit's node but never fills it, unlike the rows of make_history, so
        // the tag is loaded while its commit is not.
        graph.get_or_add_commit(id_of(0x55));
    }
    select_tag_input_handler step(command_reads(r.page), "ref");
    input_items out;
    step.items(value::make_object(), {}, out);
    EXPECT_EQ(out.caption, "Tag Name");
    EXPECT_EQ(out.items.size(), 3u);
    EXPECT_TRUE(step.item_value(0, "v1").equals(value("refs/tags/v1")));
    const auto preview = [&](const char* tag) {
        return step.preview_in_context(value::make_object(), {}, value(tag)).text;
    };
    EXPECT_EQ(preview("v1"), "Tag points to commit \"Add the thing\"");
    EXPECT_EQ(preview("v2"), "Tag points to commit " + ostrel::to_hex(id_of(0x11)));
    EXPECT_EQ(preview("v3"), "") << "its commit is not loaded";
    EXPECT_EQ(preview("nope"), "");
}

TEST(name_steps, new_names_and_urls) {
    new_branch_name_input_handler rename("old");
    input_items out;
    EXPECT_EQ(rename.items(value::make_object(), {}, out), 0);
    EXPECT_EQ(out.caption, "New Branch Name");
    EXPECT_EQ(out.text, "old");
    EXPECT_EQ(rename.preview(value("new")).text, "Rename old to new");
    EXPECT_FALSE(rename.is_valid(value("")));
    EXPECT_TRUE(rename.initial_value(json(R"({"new_name": "given"})"), {}).equals(value("given")));
    // An empty argument counts as none given: the step is shown instead of being answered with an
    // unusable name.
    EXPECT_TRUE(rename.initial_value(json(R"({"new_name": ""})"), {}).is_null());

    repository_path_input_handler url("https://example.invalid/r.git");
    input_items url_out;
    EXPECT_EQ(url.items(value::make_object(), {}, url_out), 0);
    EXPECT_EQ(url_out.caption, "Repository URL");
    EXPECT_EQ(url_out.text, "https://example.invalid/r.git");
    EXPECT_FALSE(url.is_valid(value(3)));

    branch_name_input_handler kept("feature/", 1);
    input_items kept_out;
    kept.items(value::make_object(), {}, kept_out);
    EXPECT_EQ(kept_out.text, "feature/");
    // With 1 as the second argument the caret is left unset; the harness test that passes 0 gets
    // one at the end of the text.
    EXPECT_FALSE(kept_out.caret.has_value());
}

} // namespace
