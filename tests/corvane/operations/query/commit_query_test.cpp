// The search query language: golden trees, the error table with offsets, and term ordering.
#include "corvane/operations/query/commit_query.h"

#include "corvane/operations/support/query_tree_text.h"
#include "corvane/operations/support/test_time_zones.h"

#include <gtest/gtest.h>

namespace {

using test_support::query_tree_text;

// The digits mix upper and lower case on purpose: the golden tree prints this id all in lower
// case, so the row with from: also shows that the parser folds the case of a full hash.
const std::string full_id = "0123456789abcdefABCDEF0123456789abcdef01";

// Folds both outcomes into one string so that a single table can expect either. An empty message
// counts as success, so this depends on the parser leaving the message alone when nothing is
// wrong. On an error the tree is dropped and only the message and offset are compared.
std::string parsed(const std::string& query) {
    std::string message;
    uint64_t offset = 0;
    const query_node tree = parse_commit_query(query, &message, &offset);
    if (!message.empty())
        return "error " + message + " at " + std::to_string(offset);
    return query_tree_text(tree);
}

// The rows fix the grammar: terms side by side are joined as if by "and", which binds tighter than
// "or", and both group to the left. So "a or b c" becomes or(a, and(b, c)), while "not" takes just
// the next term or bracket, as in "not a b". Keywords count only in lower case and as whole words,
// which is why "And" and "and(" end up as text.
TEST(commit_query, parses_into_golden_trees) {
    const struct {
        // A std::string rather than a char pointer, because one row is built by appending full_id.
        std::string query;
        // For line ranges the text shows the first number less one and the second as typed: 10-20
        // prints 9..20, 0-5 stays 0..5, and a reversed 5-3 is kept as 4..3. Quotes inside a term
        // are printed unescaped. The row with "(z)" needs the q delimiter, since its text holds a
        // bracket followed by a quote, which would end a plain raw string.
        std::string tree;
    } cases[] = {
        {"", "invalid"},
        {" \t\r\n ", "invalid"},
        {"fix author:ann not path:docs/", R"(and(and(text:"fix", author:"ann"), not(path:"docs/*")))"},
        {"file:src/a.c line:10-20 from:" + full_id,
         R"(file:"src/a.c" lines 9..20 from 0123456789abcdefabcdef0123456789abcdef01)"},
        {"a b or c", R"(or(and(text:"a", text:"b"), text:"c"))"},
        {"a or b c", R"(or(text:"a", and(text:"b", text:"c")))"},
        {"a or b or c", R"(or(or(text:"a", text:"b"), text:"c"))"},
        {"a and b c", R"(and(and(text:"a", text:"b"), text:"c"))"},
        {"not a b", R"(and(not(text:"a"), text:"b"))"},
        {"not (a or b)", R"(not(or(text:"a", text:"b")))"},
        {"not not a", R"(not(not(text:"a")))"},
        {"a (b or c)", R"(and(text:"a", or(text:"b", text:"c")))"},
        {"((a))", R"(text:"a")"},
        // A missing operand leaves an invalid node and no error.
        {"a and", R"(and(text:"a", invalid))"},
        {"a or", R"(or(text:"a", invalid))"},
        {"a not", R"(and(text:"a", invalid))"},
        {"not", "invalid"},
        // A key with nothing after it searches for itself.
        {"author:", R"(text:"author:")"},
        {"a author:  ", R"(and(text:"a", text:"author:"))"},
        {"author: ann", R"(author:"ann")"},
        {"author:ann", R"(author:"ann")"},
        {"author:\"Ann Lee\"", R"(author:"Ann Lee")"},
        {"And AND and( or(", R"(and(and(and(text:"And", text:"AND"), text:"and("), text:"or("))"},
        {"foo:bar:baz", R"(text:"foo:bar:baz")"},
        {"Author:x", R"(text:"Author:x")"},
        {"x\"y\" \"(z)\"", R"q(and(text:"x"y"", text:"(z)"))q"},
        {R"("a \"b\\ c\d")", R"(text:"a "b\ cd")"},
        {"\"open ended", R"(text:"open ended")"},
        {"commit:ABCdef12 tree:0", R"(and(commit:"ABCdef12", tree:"0"))"},
        {"max-parents:1 min-parents:-2147483648", R"(and(max-parents:1, min-parents:-2147483648))"},
        {"content:x contents:\"y z\"", R"(and(contents:"x", contents:"y z"))"},
        {"branch:main", R"(branch:"main")"},
        {"path:src/", R"(path:"src/*")"},
        {"path:\"a b/*.c\"", R"(path:"a b/*.c")"},
        {"file:a.c line:0-5", R"(file:"a.c" lines 0..5)"},
        {"file:a.c line:5-3", R"(file:"a.c" lines 4..3)"},
        {"file:a.c line:-4-7", "error Expected line range at 14"},
        {"file:a.c line:1--7", R"(file:"a.c" lines 0..-7)"},
        {"file:a.c from:1234", R"(file:"a.c")"},
        {"file:\"dir\\\\x.c\" fix", R"(and(file:"dir/x.c", text:"fix"))"},
        {"before:2021-03-04T10:30:00+02:00 after:\"2021-03-01T00:00:00.5Z\"",
         "and(before:2021-03-04T08:30:00Z offset 120, after:2021-03-01T00:00:00Z+500000us offset 0)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.query), c.tree) << c.query;
}

TEST(commit_query, query_dates_without_zone_are_local) {
    // The scope has to live until the parse is done. Kolkata is 330 minutes ahead of UTC and has
    // no summer time, so local midnight on 1 July is 18:30 UTC on 30 June.
    test_support::time_zone_scope scope("Asia/Kolkata");
    EXPECT_EQ(parsed("after:2021-07-01"), "after:2021-06-30T18:30:00Z offset 330");
}

// A bad value is reported where the value starts, after skipped spaces, so "branch: )" gives 8 and
// not 0. A misplaced or repeated keyword is reported where the keyword starts. A missing close
// bracket is reported at the end of the query, trailing spaces included: "(a b   " gives 7.
TEST(commit_query, errors_give_message_and_byte_offset) {
    const struct {
        std::string query;
        const char* message;
        // Counted in bytes, not characters. In the row starting with \xC3\xBC that one letter
        // takes bytes 0 and 1, so the second "or" is at 6; counting characters would give 5.
        uint64_t offset;
    } cases[] = {
        {"and a", "Unexpected keyword", 0},
        {"a or or b", "Unexpected keyword", 5},
        {"\xC3\xBC or or", "Unexpected keyword", 6},
        {"author:and", "Expected string", 7},
        {"author:(x", "Expected string", 7},
        {"branch: )", "Expected string", 8},
        {"contents:or", "Expected string", 9},
        {"commit:\"abc\"", "Expected commit hash", 7},
        {"commit:xyz", "Expected commit hash", 7},
        {"tree:12g", "Expected tree hash", 5},
        {"max-parents:x", "Expected integer", 12},
        {"max-parents:\"1\"", "Expected integer", 12},
        {"min-parents:2147483648", "Expected integer", 12},
        {"max-parents:-2147483649", "Expected integer", 12},
        {"max-parents:99999999999999999999", "Expected integer", 12},
        {"max-parents:-", "Expected integer", 12},
        {"max-parents:+1", "Expected integer", 12},
        {"path:#x", "Invalid path pattern", 5},
        {"path: )", "Expected string", 6},
        {"file:)", "Expected string", 5},
        {"file:a.c line:5", "Expected line range", 14},
        {"file:a.c line:a-5", "Expected line range", 14},
        {"file:a.c line:\"1-5\"", "Expected line range", 14},
        {"file:a.c line:1-2147483648", "Expected line range", 14},
        {"file:a.c line: )", "Expected line range", 15},
        {"file:a.c from:xyz", "Expected commit hash", 14},
        {"file:a.c from:\"" + full_id + "\"", "Expected commit hash", 14},
        {"before:2021-03-04T10:30Z", "Bad date format", 7},
        {"after:yesterday", "Bad date format", 6},
        {"after:\"2021 \"", "Bad date format", 6},
        {"file:a file:b", "file: may only be used once in a query", 7},
        {"branch:a branch:b", "branch: may only be used once in a query", 9},
        {"branch:a file:x from:" + full_id, "Can't combine branch: and from: keywords", 21},
        {"branch:a file:x from:zz", "Can't combine branch: and from: keywords", 21},
        {"file:x from:abc branch:b", "Can't combine branch: and from: keywords", 16},
        {"line:1-2", "line: is only valid after file:", 0},
        {"a line:1-2", "line: is only valid after file:", 2},
        {"a from:abc", "from: is only valid after file:", 2},
        {"file:a.c x line:1-2", "line: is only valid after file:", 11},
        {"file:a.c from:abc line:1-2", "line: is only valid after file:", 18},
        {"(a line:1-2)", "line: is only valid after file:", 3},
        {"(a", "Expected close bracket", 2},
        {"(a b   ", "Expected close bracket", 7},
        {"(a or b c", "Expected close bracket", 9},
        {"a)", "Unexpected close bracket", 1},
        {"()", "Unexpected close bracket", 1},
        {"f(x)", "Unexpected close bracket", 3},
        {"not )", "Unexpected close bracket", 4},
        {"a and )", "Unexpected close bracket", 6},
        // Only the first error is kept.
        {"and )", "Unexpected keyword", 0},
        {"(author:and", "Expected string", 8},
    };
    for (const auto& c : cases) {
        // Neither "none" nor 99 is expected by a row, so a parser that fails to write one of its
        // outputs is caught.
        std::string message = "none";
        uint64_t offset = 99;
        const query_node tree = parse_commit_query(c.query, &message, &offset);
        // An error discards whatever was parsed before it, so "(a or b c" gives no partial tree.
        // An empty query is invalid too, and only the message tells the two apart.
        EXPECT_EQ(tree.kind, query_node_kind::invalid) << c.query;
        EXPECT_EQ(message, c.message) << c.query;
        EXPECT_EQ(offset, c.offset) << c.query;
    }
    // The outputs are optional.
    EXPECT_EQ(parse_commit_query(substring("and"), nullptr, nullptr).kind, query_node_kind::invalid);
    // A successful parse must not clear or overwrite the message; callers such as parsed() take a
    // non-empty message as a failure.
    std::string message = "untouched";
    EXPECT_EQ(parse_commit_query(substring("a"), &message, nullptr).kind, query_node_kind::text);
    EXPECT_EQ(message, "untouched");
}

// The limit is 1000 terms, and the error points at the first term beyond it.
TEST(commit_query, term_count_is_bounded) {
    std::string nested;
    // Each level is two terms: "not" and the bracket.
    for (int i = 0; i < 499; ++i)
        nested += "not (";
    // 499 levels of two terms plus "a" make 999, just under the limit. The 499 closing brackets
    // must not count, or the total would be 1498.
    nested += "a" + std::string(499, ')');
    std::string message;
    query_node tree = parse_commit_query(nested, &message, nullptr);
    EXPECT_EQ(message, "");
    // Ordering and costing must both cope with a tree nested this deeply. A "not" adds nothing to
    // the cost, so the result is that of the innermost text term, 1.
    order_query_terms(tree);
    EXPECT_EQ(query_term_cost(tree), 1);

    std::string words;
    for (int i = 0; i < 100000; ++i)
        words += "w ";
    uint64_t offset = 0;
    EXPECT_EQ(parse_commit_query(words, &message, &offset).kind, query_node_kind::invalid);
    EXPECT_EQ(message, "Query has too many terms");
    // Each word takes two bytes, so offset 2000 is the start of word 1001.
    EXPECT_EQ(offset, 2000u);
    const std::string brackets(100000, '(');
    EXPECT_EQ(parse_commit_query(brackets, &message, &offset).kind, query_node_kind::invalid);
    EXPECT_EQ(message, "Query has too many terms");
    // An opening bracket is a term of one byte, so the 1001st is at offset 1000.
    EXPECT_EQ(offset, 1000u);
}

// The cheaper side of each "and" or "or" moves to the left, at every level. In the last row
// contents (4) and path (3) swap, author (1) and file (-1) swap, and then the two brackets swap
// because they cost 4 and 1. Sides of equal cost keep their order, as "a b" and "author:a
// commit:1" show.
TEST(commit_query, ordering_puts_cheap_terms_first) {
    const struct {
        const char* query;
        const char* ordered;
    } cases[] = {
        {"contents:x and author:y", R"(and(author:"y", contents:"x"))"},
        {"path:p or branch:b", R"(or(branch:"b", path:"p"))"},
        {"a b", R"(and(text:"a", text:"b"))"},
        {"author:a commit:1", R"(and(author:"a", commit:"1"))"},
        {"a file:f", R"(and(file:"f", text:"a"))"},
        {"not contents:x author:y", R"(and(author:"y", not(contents:"x")))"},
        {"max-parents:1 a before:2020-01-01T00:00:00Z",
         R"(and(before:2020-01-01T00:00:00Z offset 0, and(max-parents:1, text:"a")))"},
        {"(contents:x or path:p) and (author:a or file:f)",
         R"(and(or(file:"f", author:"a"), or(path:"p", contents:"x")))"},
    };
    for (const auto& c : cases) {
        std::string message;
        query_node tree = parse_commit_query(c.query, &message, nullptr);
        ASSERT_EQ(message, "") << c.query;
        // Rearranges the tree in place, so the text below is taken from the same object.
        order_query_terms(tree);
        EXPECT_EQ(query_tree_text(tree), c.ordered) << c.query;
    }
}

TEST(commit_query, term_costs) {
    const struct {
        const char* query;
        // A joined pair costs as much as its dearer side, not the sum: "a path:p" is max(1, 3) = 3
        // and "file:f or a" is max(-1, 1) = 1. Changing a cost here can also change the order
        // expected in the test above.
        int32_t cost;
    } cases[] = {
        {"file:f", -1},
        {"file:f line:1-2", -1},
        {"branch:b", -1},
        {"max-parents:1", 0},
        {"after:2020", 0},
        {"", 0},
        {"fix", 1},
        {"author:a", 1},
        {"commit:1", 1},
        {"tree:1", 1},
        {"path:p", 3},
        {"contents:c", 4},
        {"not contents:c", 4},
        {"a path:p", 3},
        {"file:f or a", 1},
        {"not file:f", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(query_term_cost(parse_commit_query(c.query, nullptr, nullptr)), c.cost) << c.query;
}

TEST(commit_query, moving_a_node_leaves_an_invalid_one) {
    query_node tree = parse_commit_query(substring("a or b"), nullptr, nullptr);
    query_node moved = std::move(tree);
    // Reading the moved-from node is intended. A defaulted move would only copy the enum and leave
    // this node claiming to be an "or" without children, so the move has to reset the kind as
    // well.
    EXPECT_EQ(tree.kind, query_node_kind::invalid);
    EXPECT_EQ(tree.left, nullptr);
    EXPECT_EQ(query_tree_text(moved), R"(or(text:"a", text:"b"))");
}

} // namespace
