// Folding over the C-like fixture syntax: the foldable regions by indentation and by scope, the
// end and the start of the fold around a position, and the fold, unfold, fold_by_level, fold_all
// and unfold_all commands run by name.
#include "text/buffer/commands/fold_selection.h"
#include "text/view/support/folding_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::editing_case;
using test_support::folding_fixture;
using test_support::region_text_escaped;

// Helpers that turn folds into escaped strings, so that expectations read as text and not as
// offsets. A line feed shows as \n, and a fold that runs to the end of the text ends in "...".
class fold_commands : public folding_fixture {
protected:
    // Every foldable region of the text (or of [0, end)), as "i:" or "s:" and its text.
    std::vector<std::string> listed(int64_t end = -1) {
        TextBuffer& b = *f->buffer;
        std::vector<std::string> out;
        // The view's present folds go in as well, because a region that is already folded is left
        // out of the list. A negative end stands for the whole buffer.
        for (const fold_record& r : b.folding().list_folds(b.settings.tab_size, b.storage(), 0,
                                                           end < 0 ? b.size() : end, f->view->folds()))
            out.push_back((r.kind == 0 ? "s:" : "i:") + region_text_escaped(b, r.region));
        return out;
    }
    // What is folded in the view now, in contrast to listed(), which gives what could be folded.
    std::vector<std::string> folded() {
        std::vector<std::string> out;
        for (const text_region& r : f->view->folds().regions)
            out.push_back(region_text_escaped(*f->buffer, r));
        return out;
    }
    // The position just after the first occurrence of marker.
    int64_t after(const std::string& marker) {
        // The marker has to occur in the text: npos plus its size would wrap round to a small
        // position that means nothing. When it occurs more than once, the first counts.
        const std::string text = f->buffer->text();
        return int64_t(text.find(marker) + marker.size());
    }
};

struct list_case {
    const char* name;
    const char* text;
    std::vector<std::string> folds;
};

TEST_F(fold_commands, lists_indentation_and_scope_folds) {
    // The lists are compared in order, by where a fold starts, so an outer fold comes before one
    // inside it. A fold starts at the end of its header line, which is why each indentation fold
    // begins with a line feed. With widths 0 4 8 4 0 the outer one runs from 1 to 23 and the inner
    // one from 7 to 17. Blank lines within a block belong to it; those after it do not.
    const std::vector<list_case> table = {
        {"widths 0 4 8 4 0",
         "a\n    b\n        c\n    d\ne\n",
         {"i:\\n    b\\n        c\\n    d", "i:\\n        c"}},
        {"blank lines inside and after a block", "a\n    b\n\n    c\n\n\nd\n", {"i:\\n    b\\n\\n    c"}},
        {"a tab and a blank reach column 5", "a\n\t b\n     c\nd\n", {"i:\\n\t b\\n     c"}},
        {"a brace block ends before the line feeds of its closing line", "f {\n  x;\n\n}\n", {"s:\\n  x;"}},
        {"an indented closing brace keeps its line feed", "f {\n  x;\n  }\n", {"s:\\n  x;\\n  "}},
        {"an indentation fold under a brace's fold",
         "f {\n  a\n    b\n}\n",
         {"s:\\n  a\\n    b", "i:\\n    b"}},
        {"a block comment, and the indentation inside it",
         "/* a\n   b */\nx\n",
         {"s: a\\n   b ", "i:\\n   b */"}},
        {"a block to the end of the text stays open", "a\n  b", {"i:\\n  b..."}},
        {"no indentation, no folds", "a;\nb;\n", {}},
    };
    for (const list_case& c : table) {
        SCOPED_TRACE(c.name);
        f->load(c.text);
        EXPECT_EQ(listed(), c.folds);
    }
}

TEST_F(fold_commands, trailing_newlines_stay_in_when_the_rule_says_so) {
    change_rules(test_support::cfam_folding_preferences("false"));
    f->load("f {\n  x;\n\n}\n");
    EXPECT_EQ(listed(), (std::vector<std::string>{"s:\\n  x;\\n\\n"}));
    // The header's line feed is at 3 and the closing brace at 10. With this rule the fold runs
    // right up to the brace; with the other it stops at 8, after "x;".
    EXPECT_EQ(f->view->fold_end_at(3), 10);
    // The text is not loaded again, so the new answer has to come from the changed rule alone.
    change_rules(test_support::cfam_folding_preferences("true"));
    EXPECT_EQ(listed(), (std::vector<std::string>{"s:\\n  x;"}));
}

TEST_F(fold_commands, scope_folding_off_leaves_indentation_folds) {
    // With scope folds off, the body of the brace block is found by its indentation instead, and
    // its prefix changes from "s:" to "i:".
    change_rules(test_support::cfam_folding_preferences(nullptr, false));
    f->load("f {\n  x;\n}\n");
    EXPECT_EQ(listed(), (std::vector<std::string>{"i:\\n  x;"}));
    // The meta info changes again: the cached answers go with it.
    change_rules(
        resources_test::preferences_plist("source.cfam", "<key>indentationFoldingEnabled</key><false/>"));
    EXPECT_EQ(listed(), std::vector<std::string>{});
}

TEST_F(fold_commands, folded_text_and_the_listed_range_limit_the_list) {
    f->load("a\n    b\n        c\n    d\ne\n");
    // From the line feed after b, at 7, to the end of c, at 17.
    text_region inner{7, 17, -1.0};
    ASSERT_EQ(region_text_escaped(*f->buffer, inner), "\\n        c");
    f->view->fold(inner);
    // The folded inner region drops out of the list; the outer one around it is not folded itself
    // and stays.
    EXPECT_EQ(listed(), (std::vector<std::string>{"i:\\n    b\\n        c\\n    d"}));
    f->view->unfold({0, f->buffer->size(), -1.0});
    // 18 is the start of d's line, so the lines that would close the two blocks lie outside the
    // range. Both are still open there and are listed as running to the end of the text.
    EXPECT_EQ(listed(18), (std::vector<std::string>{"i:\\n    b\\n        c\\n    d\\ne\\n...",
                                                    "i:\\n        c\\n    d\\ne\\n..."}));
}

TEST_F(fold_commands, nesting_stops_at_512_open_folds) {
    // Each line is one blank deeper than the one before, so 599 lines open a fold and none is
    // closed before the end. That is well past the limit.
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += std::string(size_t(i), ' ') + "x\n";
    f->load(text);
    // Folds beyond the limit are left out; those up to it are still listed.
    EXPECT_EQ(listed().size(), 512u);
}

TEST_F(fold_commands, finds_the_end_and_the_start_of_a_fold) {
    f->load("a\n    b\n        c\n    d\ne\nf {\n  x;\n}\n");
    TextBufferView& v = *f->view;
    // The end of the fold at the end of a line, by indentation and by scope.
    EXPECT_EQ(region_text_escaped(*f->buffer, {1, v.fold_end_at(1), -1.0}), "\\n    b\\n        c\\n    d");
    const int64_t brace = after("f {");
    EXPECT_EQ(region_text_escaped(*f->buffer, {brace, v.fold_end_at(brace), -1.0}), "\\n  x;");
    // A line whose next line is not deeper: an empty fold.
    const int64_t d_end = after("    d");
    // The next line is shallower, so the answer is the position itself. That differs from -1,
    // which comes back for positions that are not at a line's end.
    EXPECT_EQ(v.fold_end_at(d_end), d_end);
    EXPECT_EQ(v.fold_end_at(after("  x")), -1);
    EXPECT_EQ(v.fold_end_at(0), -1);
    // The innermost fold around a caret.
    EXPECT_EQ(v.enclosing_fold_start({after("c"), after("c"), -1.0}), 7);
    // At the end of b's line the caret is on the header of the inner block, so the fold it heads,
    // at 7, is chosen over the one around it, at 1.
    EXPECT_EQ(v.enclosing_fold_start({after("    b"), after("    b"), -1.0}), 7);
    // The first four blanks end at 6, just before b. Within the line the header rule does not
    // apply, and the fold around b is found.
    EXPECT_EQ(v.enclosing_fold_start({after("    "), after("    "), -1.0}), 1);
    EXPECT_EQ(v.enclosing_fold_start({after("  x"), after("  x"), -1.0}), brace);
    EXPECT_EQ(v.enclosing_fold_start({0, 0, -1.0}), -1);
}

TEST_F(fold_commands, without_meta_info_nothing_folds) {
    // With rules this text would fold from 1, so the empty list and both -1 answers come from the
    // null meta info.
    fold_manager none(nullptr);
    f->load("a\n    b\n");
    TextBuffer& b = *f->buffer;
    EXPECT_TRUE(none.list_folds(4, b.storage(), 0, b.size(), {}).empty());
    EXPECT_EQ(none.fold_end(4, b.storage(), 1), -1);
    EXPECT_EQ(none.enclosing_fold_start(4, b.storage(), {4, 4, -1.0}), -1);
}

TEST_F(fold_commands, fold_and_unfold_at_the_selection) {
    // Selections come back through the notation; the folds are checked beside them.
    struct fold_case {
        const char* name;
        const char* before;
        std::vector<std::string> commands;
        const char* after;
        std::vector<std::string> folds;
    };
    // A caret folds the innermost block around it or, at the end of a header line, the block
    // below; the folded region then becomes the selection. A caret after c in "a, b, c" of growing
    // depth therefore folds just c's line. Selected text folds exactly as selected, with no regard
    // to blocks. Where there is no block, the caret stays put.
    const std::vector<fold_case> table = {
        {"a caret in an indented block",
         "a\n    b|\n    c\nd",
         {"fold"},
         "a[\n    b\n    c]\nd",
         {"\\n    b\\n    c"}},
        {"a selection folds as it is", "a[bc]d", {"fold"}, "a[bc]d", {"bc"}},
        {"a caret in a brace block", "f {\n  x|;\n}", {"fold"}, "f {[\n  x;]\n}", {"\\n  x;"}},
        {"a caret at the end of a header line",
         "a|\n  b\n    c\nd",
         {"fold"},
         "a[\n  b\n    c]\nd",
         {"\\n  b\\n    c"}},
        {"a caret at the end of a block", "a\n  b\n    c|\nd", {"fold"}, "a\n  b[\n    c]\nd", {"\\n    c"}},
        {"no block: nothing", "a|\nb", {"fold"}, "a|\nb", {}},
    };
    for (const fold_case& c : table) {
        SCOPED_TRACE(c.name);
        // The rows share one view, so folds left by the row before are removed first; otherwise
        // they could turn up in this row's list.
        f->view->unfold({0, f->buffer->size(), -1.0});
        f->load(c.before);
        for (const std::string& command : c.commands)
            EXPECT_TRUE(f->run(command)) << command;
        EXPECT_EQ(f->marked(), c.after);
        EXPECT_EQ(folded(), c.folds);
    }
}

TEST_F(fold_commands, unfold_needs_folds_and_keeps_regions_that_touch_none) {
    // Both commands are disabled as long as the view has no folds.
    f->load("a\n    b\n    c\nd|");
    EXPECT_FALSE(f->enabled("unfold"));
    EXPECT_FALSE(f->enabled("unfold_all"));
    // 1 to 13 is from the line feed after a to the end of c. The caret after d, at 15, does not
    // touch it.
    f->view->fold_all({{1, 13, -1.0}});
    ASSERT_TRUE(f->enabled("unfold"));
    // The command runs, but the caret reaches no fold, so the selection and the fold stay as they
    // are. unfold_all does not look at the selection.
    EXPECT_TRUE(f->run("unfold"));
    EXPECT_EQ(f->marked(), "a\n    b\n    c\nd|");
    EXPECT_EQ(folded(), (std::vector<std::string>{"\\n    b\\n    c"}));
    EXPECT_TRUE(f->run("unfold_all"));
    EXPECT_EQ(folded(), std::vector<std::string>{});
    // A caret right after a fold unfolds it and selects the text it held.
    f->load("a\n    b\n    c|\nd");
    // This time the caret is at 13, the very end of the fold, and that counts as touching it.
    f->view->fold_all({{1, 13, -1.0}});
    EXPECT_TRUE(f->run("unfold"));
    EXPECT_EQ(f->marked(), "a[\n    b\n    c]\nd");
    EXPECT_EQ(folded(), std::vector<std::string>{});
}

// Level 1 is the blocks right under a and f, level 2 the ones inside them: c, e and h.
TEST_F(fold_commands, fold_by_level_never_folds_the_block_at_the_caret) {
    f->load("a\n  b\n    c\n  d\n    e\nf\n  g\n    h\ni\n");
    EXPECT_TRUE(f->run(R"(fold_by_level {"level": 2})"));
    EXPECT_EQ(folded(), (std::vector<std::string>{"\\n    c", "\\n    e", "\\n    h"}));
    // The caret after c is in one of the level 2 blocks, so that one stays open while the other
    // two fold.
    f->load("a\n  b\n    c|\n  d\n    e\nf\n  g\n    h\ni\n");
    EXPECT_TRUE(f->run(R"(fold_by_level {"level": 2})"));
    EXPECT_EQ(folded(), (std::vector<std::string>{"\\n    e", "\\n    h"}));
    // The block under a holds the caret and is passed over, so the earlier fold of e remains. The
    // block under f folds and takes in the fold of h.
    EXPECT_TRUE(f->run(R"(fold_by_level {"level": 1})"));
    EXPECT_EQ(folded(), (std::vector<std::string>{"\\n    e", "\\n  g\\n    h"}));
    // Without a level nothing changes.
    EXPECT_TRUE(f->run("fold_by_level"));
    EXPECT_EQ(folded(), (std::vector<std::string>{"\\n    e", "\\n  g\\n    h"}));
}

TEST_F(fold_commands, fold_all_folds_the_outermost_blocks) {
    // The caret at 0 is outside the three blocks. The deeper block at c gets no fold of its own,
    // as it lies within the one under a.
    f->load("|a\n  b\n    c\nd\n  e\nf {\n  x\n}\n");
    EXPECT_TRUE(f->run("fold_all"));
    EXPECT_EQ(folded(), (std::vector<std::string>{"\\n  b\\n    c", "\\n  e", "\\n  x"}));
}

TEST_F(fold_commands, doc_comments_open_with_two_asterisks) {
    f->load("/** doc */\n/* plain */\n/*! bang */\nx");
    // 5 is inside the first comment's text. An opening with an exclamation mark counts as a doc
    // comment too, a single asterisk does not, and neither does the end of the buffer, after x and
    // outside the comments.
    EXPECT_TRUE(doc_comment_context(*f->view, 5));
    EXPECT_FALSE(doc_comment_context(*f->view, after("/* p")));
    EXPECT_TRUE(doc_comment_context(*f->view, after("/*! b")));
    EXPECT_FALSE(doc_comment_context(*f->view, f->buffer->size()));
}

} // namespace
