// The "$" references of a snippet text read without a parse.
#include "core/text/snippet_variable_references.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each "$" as the walk reads it, "name" or "name!" where it is not well formed, "1#" for a field
// number; escaped dollars are passed over and braces are read inside.
TEST(SnippetVariableReferences, EachDollarWithItsNameAndForm) {
    const auto read = [](const std::string& text) {
        std::string out;
        walk_snippet_variable_references(text, [&](const snippet_variable_reference& r) {
            out += (out.empty() ? "" : " ") + std::string(r.name) +
                   (r.names_variable() || r.name.empty() ? "" : "#") + (r.well_formed ? "" : "!");
            return true;
        });
        return out;
    };
    EXPECT_EQ(read("$commit ${ref} $1 ${2:x}"), "commit ref 1# 2#");
    EXPECT_EQ(read("\\$5 and \\\\$a"), "a");
    EXPECT_EQ(read("${a:${b}} ${c:{x}}"), "a b c");
    EXPECT_EQ(read("${open $ x$"), "open! ! !");
    EXPECT_EQ(read("${a:\\}"), "a!");
    int visited = 0;
    EXPECT_FALSE(walk_snippet_variable_references(
        "$a $b $c", [&](const snippet_variable_reference&) { return ++visited < 2; }));
    EXPECT_EQ(visited, 2) << "the walk ends where a visit answers false";
}

} // namespace
