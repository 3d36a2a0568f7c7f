/*
 * Pins down how one JSON array is merged into another by the "id" of its entries, including nested
 * "children". Each row of a table gives a target, a source and the expected target; the loop
 * parses the first two, merges in place and compares the printed results. Order inside the arrays
 * matters as much as content.
 */
#include "ui/resources/values/merge_by_id.h"

#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test_support::json;
using test_support::shown;

struct merge_case {
    const char* name;
    const char* target;
    const char* source;
    const char* expected;
};

TEST(merge_by_id, merges_entries_by_id) {
    // Matching moves forward through the target and does not go back. With target a, b and source
    // z, a, the unknown z moves the position to the end, so the later a is no longer found and is
    // appended as a second a. An entry without an id is inserted before the next target entry that
    // has one, or at the end if there is none. A null or absent array is created, but a value of
    // another type is left alone, both at the top level and for "children".
    const merge_case cases[] = {
        {"a null target becomes an array", "null", "[1]", "[1]"},
        {"an entry without id goes before the next entry with one; an unknown id is appended",
         R"([{"id": "c"}])", R"([{"caption": "A"}, {"id": "b"}])",
         R"([{"caption": "A"}, {"id": "c"}, {"id": "b"}])"},
        {"an id skips target entries without one", R"([{"caption": "X"}, {"id": "edit", "caption": "old"}])",
         R"([{"id": "edit", "caption": "new"}])", R"([{"caption": "X"}, {"caption": "new", "id": "edit"}])"},
        {"children merge: before the first child with an id",
         R"([{"id": "file", "children": [{"caption": "a"}, {"id": "open"}]}])",
         R"([{"id": "file", "children": [{"caption": "X"}]}])",
         R"([{"children": [{"caption": "a"}, {"caption": "X"}, {"id": "open"}], "id": "file"}])"},
        {"children merge: at the end when no child has an id",
         R"([{"id": "file", "children": [{"caption": "a"}, {"caption": "b"}]}])",
         R"([{"id": "file", "children": [{"caption": "X"}]}])",
         R"([{"children": [{"caption": "a"}, {"caption": "b"}, {"caption": "X"}], "id": "file"}])"},
        {"children merge at any depth",
         R"([{"id": "a", "children": [{"id": "b", "children": [{"id": "c", "v": 1}]}]}])",
         R"([{"id": "a", "children": [{"id": "b", "children": [{"id": "c", "v": 2}]}]}])",
         R"([{"children": [{"children": [{"id": "c", "v": 2}], "id": "b"}], "id": "a"}])"},
        {"an id not found takes every later entry with it", R"([{"id": "a"}, {"id": "b"}])",
         R"([{"id": "z"}, {"id": "a", "v": 1}])",
         R"([{"id": "a"}, {"id": "b"}, {"id": "z"}, {"id": "a", "v": 1}])"},
        {"children are created when absent or null", R"([{"id": "m"}, {"id": "n", "children": null}])",
         R"([{"id": "m", "children": [{"id": "k"}]}, {"id": "n", "children": [1]}])",
         R"([{"children": [{"id": "k"}], "id": "m"}, {"children": [1], "id": "n"}])"},
        {"children that are not arrays are left alone", R"([{"id": "m", "children": 5}])",
         R"([{"id": "m", "children": [1]}])", R"([{"children": 5, "id": "m"}])"},
        {"equal ids replace the other members", R"([{"id": "m", "a": 1, "b": 2}])",
         R"([{"id": "m", "b": 3, "c": 4}])", R"([{"a": 1, "b": 3, "c": 4, "id": "m"}])"},
        {"ids compare exactly", R"([{"id": "Edit"}])", R"([{"id": "edit"}])",
         R"([{"id": "Edit"}, {"id": "edit"}])"},
        {"a non-text id counts as none", R"([{"id": 1}])", R"([{"id": 1, "x": 2}])",
         R"([{"id": 1}, {"id": 1, "x": 2}])"},
        {"a source that is not an array adds nothing", "[1]", R"({"id": "a"})", "[1]"},
        {"a target that is not an array stays", R"({"a": 1})", "[1]", R"({"a": 1})"},
        {"scalars and entries without ids are inserted in order", "[]", "[1, 2]", "[1, 2]"},
    };
    for (const merge_case& c : cases) {
        value target = json(c.target);
        merge_by_id(target, json(c.source));
        // The expected text is parsed and printed the same way as the result, so its spacing in
        // the table does not matter. The row's name identifies a failure.
        EXPECT_EQ(shown(target), shown(json(c.expected))) << c.name;
    }
}

} // namespace
