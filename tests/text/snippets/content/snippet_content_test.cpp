// Snippet content: parse errors, and content expanded into text, marks, fields and mirrors.
#include "text/snippets/content/snippet_content.h"
#include "tools/support/log_capture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Test tables hold UTF-8 literals, while the parser and the expansion work on whole code points.
// Every offset expected below therefore counts code points of the converted string.
std::u32string u(const std::string& s) {
    return utf8_to_utf32(substring(s.data(), s.size()));
}
std::string n(const std::u32string& s) {
    return utf32_to_utf8(u32_range(s));
}

// The fields as text: "[a,b)" per region, "m[a,b)<-[c,d)" per mirror (target <- source), with
// offsets into the text; fields separated by " | ".
std::string describe_fields(const snippet_expansion& e) {
    std::ostringstream out;
    // Order matters in the result. Numbered fields come in rising order and $0 comes last, so "x
    // $0 y $1" prints field 1 at [2,2) before the final stop at [5,5).
    for (size_t i = 0; i < e.fields.size(); ++i) {
        if (i)
            out << " | ";
        // A region is a pair of indices into marks, not a pair of offsets, so it has to be looked
        // up before it can be compared with positions in the text.
        for (const auto& [a, b] : e.fields[i].regions)
            out << "[" << e.marks[a] << "," << e.marks[b] << ")";
        for (const field_mirror& m : e.fields[i].mirrors)
            out << "m[" << e.marks[m.target_start] << "," << e.marks[m.target_end] << ")<-["
                << e.marks[m.source_start] << "," << e.marks[m.source_end] << ")";
    }
    return out.str();
}

TEST(SnippetContent, ParseErrors) {
    // A missing brace is reported once a placeholder has been opened with a colon, so "${1:abc"
    // fails while a bare "${1" parses. In "${1/a\/" the escaped slash does not end the regex,
    // which leaves the transform unfinished.
    const std::pair<std::string, snippet_parse_error> rows[] = {
        {"a$", snippet_empty_key},
        {"$ ", snippet_empty_key},
        {"${}", snippet_empty_key},
        {"${:x}", snippet_empty_key},
        {"${/a/b/}", snippet_empty_key},
        {"${1:abc", snippet_missing_brace},
        {"${1:${2:x}", snippet_missing_brace},
        {"${1/a/b", snippet_malformed_regex},
        {"${1/a/b/g", snippet_malformed_regex},
        {"${1/a\\/", snippet_malformed_regex},
        {"${1", snippet_parse_ok},
        {"", snippet_parse_ok},
        {"a}b", snippet_parse_ok},
    };
    for (const auto& [content, want] : rows) {
        snippet_node root;
        EXPECT_EQ(parse_snippet(u32_range(u(content)), root), want) << content;
    }
    EXPECT_STREQ(snippet_parse_message(snippet_empty_key), "Empty key");
    EXPECT_STREQ(snippet_parse_message(snippet_missing_brace), "Missing brace");
    EXPECT_STREQ(snippet_parse_message(snippet_malformed_regex), "Malformed regex");
}

TEST(SnippetContent, ExpansionTable) {
    struct row {
        std::string content;
        std::string text;
        std::string fields;
    };
    // When the content has no $0, a final stop is added at the end of the text, which is why "x"
    // yields [1,1). The first placeholder fills every use of its number: "${1:foo} $1 ${1:bar}"
    // drops "bar" and gives three regions of "foo". A transform becomes a mirror instead of a
    // region, so in "${1:ab} ${1/a/X/}" the target [3,5) reads from [0,2). With an uncompilable
    // regex the text is copied unchanged and no mirror is recorded.
    const row rows[] = {
        {"a\\$b\\\\c\\}d", "a$b\\c}d", "[7,7)"},
        {"x\\ny\\", "x\\ny\\", "[5,5)"},
        {"a}b", "a}b", "[3,3)"},
        {"x", "x", "[1,1)"},
        {"", "", "[0,0)"},
        {"${1", "", "[0,0) | [0,0)"},
        {"$12abc", "abc", "[0,0) | [3,3)"},
        {"$FOO_1-x", "-x", "[2,2)"},
        {"x $0 y $1", "x  y ", "[5,5) | [2,2)"},
        {"$1 $5", " ", "[0,0) | [1,1) | [1,1)"},
        {"${1:a${2:b}c}", "abc", "[0,3) | [1,2) | [3,3)"},
        {"$1 ${1:foo}", "foo foo", "[0,3)[4,7) | [7,7)"},
        {"${1:foo} $1 ${1:bar}", "foo foo foo", "[0,3)[4,7)[8,11) | [11,11)"},
        {"${1/(.)/X/}", "", "[0,0) | [0,0)"},
        {"${1:ab} ${1/a/X/}", "ab Xb", "[0,2)m[3,5)<-[0,2) | [5,5)"},
        {"${1/a/X/} ${1:ab}", "Xb ab", "[3,5)m[0,2)<-[3,5) | [5,5)"},
        {"${1:ab} ${1/(a)|(b)/(?1A:B)/g}", "ab AB", "[0,2)m[3,5)<-[0,2) | [5,5)"},
        {"${12}", "", "[0,0) | [0,0)"},
        {"${1a}", "", "[0,0)"},
        {"${foo bar}", "", "[0,0)"},
        {"${UNSET:dflt}", "dflt", "[4,4)"},
        {"${UNSET/^$/empty/}", "empty", "[5,5)"},
        {"${2:b} ${1:a} $00", "b a ", "[2,3) | [0,1) | [4,4)"},
        {"$SEL-$NAME", "-Ada", "[4,4)"},
        {"${NAME/a/o/g}", "Ado", "[3,3)"},
        {"${NAME/A/o/i}", "oda", "[3,3)"},
        {"${1:${1:x}}", "x", "[0,1)[0,1) | [1,1)"},
        {"${1:bad} ${1/(/X/}", "bad bad", "[0,3) | [7,7)"},
        {"${2/(/X/}", "", "[0,0)"},
        {"${0:b}:${0:${1:x}} $1", "b:b x", "[4,5) | [0,1)[2,3)"},
        {"${2:y} ${1:$2} $1", "y y y", "[2,3)[4,5) | [0,1)[2,3)[4,5) | [5,5)"},
    };
    // SEL is set but empty and UNSET is absent, and the two differ: only an absent name falls back
    // to its default, as in "${UNSET:dflt}". A transform on an absent name runs over empty text,
    // so ^$ matches and yields "empty".
    const snippet_variables variables{{U"SELECTION", U""}, {U"SEL", U""}, {U"NAME", U"Ada"}};
    for (const row& r : rows) {
        snippet_expansion e;
        ASSERT_TRUE(expand_snippet_content(u32_range(u(r.content)), variables, e)) << r.content;
        EXPECT_EQ(n(e.text), r.text) << r.content;
        EXPECT_EQ(describe_fields(e), r.fields) << r.content;
    }
}

// A set variable suppresses the default even when its value is empty, so "none" never appears. The
// variable named 1 also takes the place of field 1, leaving only the final stop after the four
// characters of "|one".
TEST(SnippetContent, VariablesWinOverFieldsAndPlaceholders) {
    const snippet_variables variables{{U"SELECTION", U""}, {U"1", U"one"}};
    snippet_expansion e;
    ASSERT_TRUE(expand_snippet_content(u32_range(U"${SELECTION:none}|${1:x}"), variables, e));
    EXPECT_EQ(n(e.text), "|one");
    EXPECT_EQ(describe_fields(e), "[4,4)");
    // Content that does not parse must leave the caller's expansion as it was: the earlier text
    // survives and no marks are added.
    snippet_expansion failed;
    failed.text = U"kept";
    EXPECT_FALSE(expand_snippet_content(u32_range(U"${1:x"), variables, failed));
    EXPECT_EQ(n(failed.text), "kept");
    EXPECT_TRUE(failed.marks.empty());
}

TEST(SnippetContent, BadTransformRegexIsLoggedAndPassesTextThrough) {
    test_support::log_capture log;
    snippet_expansion e;
    // The lone parenthesis cannot compile, yet the expansion still succeeds. The value goes
    // through untransformed and the error is logged once.
    ASSERT_TRUE(expand_snippet_content(u32_range(U"${V/(/x/}"), {{U"V", U"keep"}}, e));
    EXPECT_EQ(n(e.text), "keep");
    EXPECT_EQ(log.count_starting_with("regex error: "), 1);
}

TEST(SnippetContent, ExpandVariables) {
    const std::map<std::string, std::string> variables{{"branch", "main"}, {"sha", "0a1b2c"}};
    EXPECT_EQ(expand_variables("checkout $branch", variables), "checkout main");
    EXPECT_EQ(expand_variables("${sha/^(.{4}).*/$1/}…", variables), "0a1b…");
    // Errors come back as an empty string, not as the original text: here the dollar has no key,
    // and in the next case the brace is never closed.
    EXPECT_EQ(expand_variables("cost 5$", variables), "");
    EXPECT_EQ(expand_variables("${1:x", variables), "");
    EXPECT_EQ(expand_variables("plain", variables), "plain");
}

TEST(SnippetContent, DeepAndLongContentStaysBounded) {
    std::u32string nested;
    // No level is ever closed, so the parser has to get through 2000 open placeholders and still
    // report the missing brace.
    for (int i = 0; i < 2000; ++i)
        nested += U"${1:";
    snippet_node root;
    EXPECT_EQ(parse_snippet(u32_range(nested), root), snippet_missing_brace);
    std::u32string flat;
    for (int i = 0; i < 200000; ++i)
        flat += U"$a";
    snippet_expansion e;
    EXPECT_TRUE(expand_snippet_content(u32_range(flat), {}, e));
    // Fields whose placeholders name each other: sharing stops instead of growing without end.
    std::u32string chain;
    // Link 1 is "${1:$2$2}", link 2 is "${2:$3$3}" and so on, so each link doubles the uses of the
    // next field. Expanded in full, field 1 would reach $60 along 2^59 paths, which is why the
    // expansion needs a limit.
    for (int i = 1; i < 60; ++i)
        chain += U"${" + u(std::to_string(i)) + U":$" + u(std::to_string(i + 1)) + U"$" +
                 u(std::to_string(i + 1)) + U"}";
    snippet_expansion c;
    EXPECT_TRUE(expand_snippet_content(u32_range(chain), {}, c));
    EXPECT_LT(c.text.size(), 10000000u);
}

} // namespace
