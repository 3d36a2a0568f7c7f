// Completion gathering from the owner, snippets, completion files and buffer words; the parts of
// typed text and the part chosen for an entry; and inserting a completion at the carets.
#include "text/view/completions/completion_items.h"

#include "support/temp_dir.h"
#include "text/buffer/completions/completion_loader.h"
#include "text/view/snippets/snippet_manager.h"
#include "text/view/support/editing_script.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::editing_fixture;

// Each part is a length counted back from the end of the typed text. In "foo.ba" 2 is "ba", 3 is
// ".ba" and 6 is the whole; a separator thus gives one part without it and one with it. Parts
// shorter than the minimum are left out, so "foo." with a minimum of 2 keeps just 4.
TEST(completion_parts, suffixes_at_separators_shortest_first) {
    struct row {
        std::u32string typed;
        size_t minimum;
        std::vector<size_t> parts;
    };
    const std::vector<row> table{
        {U"foo.ba", 2, {2, 3, 6}},  {U"foo.ba", 0, {2, 3, 6}}, {U"foo.", 0, {0, 1, 4}}, {U"foo.", 2, {4}},
        {U"a..b", 1, {1, 2, 3, 4}}, {U"word", 1, {4}},         {U"", 0, {0}},
    };
    for (const row& r : table) {
        SCOPED_TRACE(utf32_to_utf8(u32_range(r.typed)));
        EXPECT_EQ(completion_parts(r.typed, r.minimum), r.parts);
    }
    // Forty separators in eighty characters offer far more suffixes than the limit lets through.
    std::u32string many;
    for (int i = 0; i < 40; ++i)
        many += U".a";
    EXPECT_EQ(completion_parts(many, 0).size(), 32u) << "at most 32 parts";
}

// A variant is the typed text, or that text with two neighbours exchanged, together with its
// parts. The typed text comes first, so variants[1] is the swapped one.
TEST(completion_parts, variants_choose_part_and_matched_suffix) {
    const std::vector<completion_variant> variants = completion_query_variants(U"abc.d", 1, true);
    ASSERT_EQ(variants.size(), 2u) << "b and c swap; separators and the first character never do";
    EXPECT_EQ(variants[1].text, U"acb.d");
    EXPECT_EQ(completion_query_variants(U"abc", 1, false).size(), 1u);

    struct row {
        std::u32string typed;
        std::u32string entry;
        int32_t part;
    };
    // The expected number is an index into the parts, shortest first. For "foo.ba" 0 means "ba"
    // and 2 means all of it: "foo.bar" matches every part and gets the longest, case aside. "xyz"
    // matches none and falls back to 0, and "xbar" has no dot, so only "ba" fits.
    const std::vector<row> table{
        {U"foo.ba", U"bar", 0}, {U"foo.ba", U"foo.bar", 2}, {U"foo.ba", U"Foo.Bar", 2},
        {U"foo.ba", U"xyz", 0}, {U"x.ba", U"xbar", 0},
    };
    for (const row& r : table) {
        SCOPED_TRACE(utf32_to_utf8(u32_range(r.entry)));
        // With transpositions off there is exactly one variant, the typed text.
        const completion_variant v = completion_query_variants(r.typed, 0, false)[0];
        EXPECT_EQ(choose_part(v, std::u32string_view(r.entry)), r.part);
        const std::string narrow = utf32_to_utf8(u32_range(r.entry));
        EXPECT_EQ(choose_part(v, std::string_view(narrow)), r.part) << "the 8-bit form agrees";
    }
    EXPECT_EQ(choose_part(completion_variant{U"é", {1}}, std::string_view("e")), 0) << "gives up above 127";
    // Without parts there is no index to give, so a caller must check for -1 before using the
    // result.
    EXPECT_EQ(choose_part(completion_variant{U"", {}}, std::u32string_view(U"a")), -1);

    // This is the piece of typed text that the entry accounts for. After "foo." nothing of "bar"
    // has been typed yet, so it is empty, not the whole text.
    EXPECT_EQ(matched_suffix(U"foo.ba", U"bar"), U"ba");
    EXPECT_EQ(matched_suffix(U"foo.", U"bar"), U"");
    EXPECT_EQ(matched_suffix(U"obj.na", U"name"), U"na");
    EXPECT_EQ(matched_suffix(U"foo.ba", U"foo.bar"), U"foo.ba");
}

// The bar marks the caret. The word stops at a dot, while the prefix runs on through it to a space
// or bracket: "na" against "obj.na". An apostrophe counts as part of a word only between letters,
// so right after "don'" the word is empty but the prefix is not.
TEST(completion_words, word_and_prefix_regions) {
    editing_fixture f;
    struct row {
        const char* marked;
        const char* word;
        const char* prefix;
    };
    const std::vector<row> table{
        {"x obj.na|", "na", "obj.na"},  {"(don't|", "don't", "don't"}, {"don'| x", "", "don'"},
        {"f(a_b-c|", "a_b-c", "a_b-c"}, {"été|", "été", "été"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.marked);
        f.load(r.marked);
        const int64_t p = f.view->selection()->regions()[0].b;
        EXPECT_EQ(f.buffer->region_text(completion_word_region(*f.buffer, p)), r.word);
        EXPECT_EQ(f.buffer->region_text(completion_prefix_region(*f.buffer, p)), r.prefix);
    }
}

// Writes one item as trigger, then a slash and the annotation if it has one, then s and the
// source's number, as in "print/function s4". A failed comparison can then be read directly.
std::vector<std::string> rows(const completion_data& data) {
    std::vector<std::string> out;
    for (const completion_item& item : data.items) {
        std::string row = item.trigger.to_string();
        if (!item.annotation.empty())
            row += "/" + item.annotation.to_string();
        row += " s" + std::to_string(item.source);
        out.push_back(row);
    }
    return out;
}

class gathering : public resources_test::resource_fixture {
public:
    // The files must be written before the mount and the two loaders that read them. The
    // constructor then pumps until loading ends, as otherwise a test could gather from a
    // half-filled loader.
    gathering() {
        auto snippet = [&](const std::string& name, const std::string& trigger) {
            test_support::write_file(dir / ("packages/A/" + name),
                                     "<snippet><content>" + trigger + "($1)</content><tabTrigger>" + trigger +
                                         "</tabTrigger><description>" + trigger +
                                         " snippet</description></snippet>");
        };
        // Neither the writing order nor the file names give the order pr, pri, pairs, so a test
        // that sees it has seen the sort by trigger length.
        snippet("long.velvane-snippet", "pairs");
        snippet("short.velvane-snippet", "pr");
        snippet("mid.velvane-snippet", "pri");
        // Covers the accepted forms: a bare string, an annotation after a tab, an explicit
        // annotation that overrides the tab's, a trigger with a separator in front, and a kind.
        test_support::write_file(dir / "packages/A/c.velvane-completions", R"({"completions": [
            "prototype", {"trigger": "print\tfunction"}, {"trigger": "prefix\tignored", "annotation": "bar"},
            {"trigger": "$preset"}, {"trigger": "proxy", "annotation": "richer", "kind": "type"}]})");
        mount({{"Packages/", dir / "packages", {}}});
        snippets = std::make_unique<SnippetManager>(loader);
        completions = std::make_unique<completion_loader>(loader);
        EXPECT_TRUE(test_support::pump_until([&] { return !completions->loading(); }));
        // Makes the dollar sign a separator in this buffer, which is why "$preset" is offered as
        // "preset" with the full form as its annotation.
        f.buffer->word_separators += U"$";
    }

    // Fills in what depends on the marked text: the last caret, the word before it as the prefix,
    // and the scope. The request is taken by value, so a test can change its own copy and gather
    // again.
    completion_data gather(const char* marked, gather_request request, completion_data* owner = nullptr) {
        f.load(marked);
        const int64_t caret = f.view->selection()->regions().regions.back().b;
        request.carets = {caret};
        const text_region word = completion_word_region(*f.buffer, caret);
        request.prefix = f.buffer->substr(word);
        // A test with the caret inside a word sets this itself, because the prefix ends at the
        // caret: "zf|ooz" gives "zf", not "zfooz".
        if (request.full_word.empty())
            request.full_word = request.prefix;
        request.scope = "source.test";
        completion_data out;
        gather_completions(*f.buffer, request, snippets.get(), completions.get(), owner, out);
        return out;
    }

    // The members are destroyed before the base class, so the inherited loader outlives the two
    // objects built on it.
    editing_fixture f;
    std::unique_ptr<SnippetManager> snippets;
    std::unique_ptr<completion_loader> completions;
};

TEST_F(gathering, sources_in_order_with_files_rewritten_and_words_last) {
    const completion_data data = gather("proxy prompt pr|", {});
    EXPECT_EQ(rows(data),
              (std::vector<std::string>{"pr/pr snippet s5", "pri/pri snippet s5", "pairs/pairs snippet s5",
                                        "prototype s4", "print/function s4", "prefix/bar s4",
                                        "preset/$preset s4", "proxy/richer s4", "prompt s3"}))
        << "snippets by trigger length; a tab's annotation; a separator dropped from the front; words the "
           "files already offer are left out";
    EXPECT_EQ(int(data.items[0].format), int(completion_format::snippet));
    EXPECT_EQ(data.items[0].flags, completion_item_flag::exact_first);
    EXPECT_EQ(data.items[0].completion.to_string(), "pr($1)");

    gather_request only;
    only.snippets_only = true;
    EXPECT_EQ(rows(gather("pr|", only)),
              (std::vector<std::string>{"pr/pr snippet s5", "pri/pri snippet s5", "pairs/pairs snippet s5"}));
    // Five rows are the five entries of the completion file; the buffer holds no other word.
    only.include_snippets = false;
    EXPECT_EQ(rows(gather("pr|", only)).size(), 5u) << "snippets_only means nothing without snippets";
}

TEST_F(gathering, owner_items_merge_bare_rows_and_commit_on_tab_hides_the_typed_word) {
    completion_data owner;
    completion_item bare;
    bare.trigger = substring("prototype");
    bare.source = completion_source::owner;
    owner.items.push_back(bare);
    // Copied from the bare item to keep the owner as its source. Its annotation differs from the
    // file's "richer", so both "proxy" rows survive, whereas the two plain "prototype" rows become
    // one.
    completion_item rich = bare;
    rich.trigger = substring("proxy");
    rich.annotation = substring("owner's");
    owner.items.push_back(rich);
    owner.flags = completion_data_flag::no_words;
    gather_request request;
    request.include_snippets = false;
    const completion_data data = gather("pr|", request, &owner);
    EXPECT_EQ(rows(data), (std::vector<std::string>{"prototype s0", "proxy/owner's s0", "print/function s4",
                                                    "prefix/bar s4", "preset/$preset s4", "proxy/richer s4"}))
        << "a bare file row adds nothing to a bare owner row; a plain row with more is kept beside";
    EXPECT_EQ(data.flags, completion_data_flag::no_words) << "the owner's flags, and no words";

    // The owner offers nothing here, and with owner_required set the files are not used in its
    // place, though they would match "pr".
    completion_data required;
    request.owner_required = true;
    EXPECT_TRUE(gather("pr|", request, &required).items.empty());

    gather_request words;
    words.include_snippets = false;
    words.full_word = U"zfooz";
    // "zbarz" is gathered although it does not start with "zf": the prefix does not narrow the
    // words at this stage.
    EXPECT_EQ(rows(gather("zfooz zbarz zf|ooz", words)), (std::vector<std::string>{"zbarz s3", "zfooz s3"}));
    words.commit_on_tab = true;
    EXPECT_EQ(rows(gather("zfooz zbarz zf|ooz", words)), (std::vector<std::string>{"zbarz s3"}));
}

TEST(apply_completion, replaces_the_typed_part_at_every_caret) {
    struct row {
        const char* name;
        const char* before;
        std::u32string trigger;
        uint8_t format;
        std::u32string completion;
        bool must_insert;
        const char* after;
    };
    // Normally the matched part of the typed text is replaced, so "obj.na" keeps "obj." and loses
    // "na". An empty completion inserts the trigger. With must_insert nothing is erased and the
    // text goes in at the caret, so "na|me" becomes "naname|me". A command runs after the typed
    // part is gone, and a snippet leaves its first field selected.
    const std::vector<row> table{
        {"the matched suffix", "obj.na|", U"name", completion_format::text, U"", false, "obj.name|"},
        {"a separator typed last", "foo.|", U"bar", completion_format::text, U"bar", false, "foo.bar|"},
        {"every caret", "a.ba|\nb.b|", U"bar", completion_format::text, U"bar", false, "a.bar|\nb.bar|"},
        {"must insert with the rest after the caret", "na|me", U"name", completion_format::text, U"name",
         true, "naname|me"},
        {"must insert with the whole trigger typed", "name|", U"name", completion_format::text, U"name", true,
         "namename|"},
        {"a snippet", "fo|", U"for", completion_format::snippet, U"for (${1:x})", false, "for ([x])"},
        {"a command", "obj.na|", U"name", completion_format::command, U"insert {\"characters\": \"X\"}",
         false, "obj.X|"},
    };
    for (const row& r : table) {
        SCOPED_TRACE(r.name);
        // A new fixture for each row, so carets, snippet fields and undo steps do not carry over.
        editing_fixture f;
        f.load(r.before);
        apply_completion(f.view, nullptr, f.control.get(), r.trigger, r.format, r.completion, r.must_insert,
                         false, std::nullopt);
        EXPECT_EQ(f.marked(), r.after);
    }
}

TEST(apply_completion, a_command_keeping_the_prefix_rolls_back_to_the_request) {
    editing_fixture f;
    f.load("obj|");
    ASSERT_TRUE(f.run(R"(insert {"characters": "."})"));
    // Taken between the two inserts, so the dot belongs to the text before the request and "na" to
    // what came after. Rolling back leaves "obj." and the command then adds its Y.
    const edit_position asked = f.buffer->current_edit_position();
    ASSERT_TRUE(f.run(R"(insert {"characters": "na"})"));
    apply_completion(f.view, nullptr, f.control.get(), U"name", completion_format::command,
                     U"insert {\"characters\": \"Y\"}", false, true, asked);
    EXPECT_EQ(f.marked(), "obj.Y|") << "what was typed since the request is undone, nothing erased";
}

} // namespace
