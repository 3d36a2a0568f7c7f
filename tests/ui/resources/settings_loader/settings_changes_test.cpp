#include "ui/resources/settings_loader/settings_changes.h"

#include "core/json/json_reader.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/support/json_settings.h"

#include <gtest/gtest.h>

namespace {

using test_support::json;

TEST(apply_program_changes, only_the_keys_the_program_changed_override_the_file) {
    struct case_row {
        const char* on_disk;
        const char* loaded;
        const char* current;
        const char* expected;
    };
    const case_row rows[] = {
        // The file unchanged since it was read: the program's values as they are.
        {R"({"a": 1, "b": 2})", R"({"a": 1, "b": 2})", R"({"a": 1, "c": 3})", R"({"a": 1, "c": 3})"},
        // Edited on disk meanwhile: the file's own edits stay.
        {R"({"a": 5, "b": 2, "new": 0})", R"({"a": 1, "b": 2})", R"({"a": 1, "b": 9})",
         R"({"a": 5, "b": 9, "new": 0})"},
        // The program erased a key the file still has; the file erased one the program kept.
        {R"({"a": 1})", R"({"a": 1, "b": 2})", R"({"b": 2})", R"({})"},
        // Both changed one key: the program's save wins for it.
        {R"({"a": 7})", R"({"a": 1})", R"({"a": [1]})", R"({"a": [1]})"},
        // No file (or not an object): just the program's changes.
        {"null", R"({"a": 1})", R"({"a": 1, "b": 2})", R"({"b": 2})"},
        {"[1, 2]", "null", R"({"a": 1})", R"({"a": 1})"},
    };
    for (const case_row& row : rows) {
        const value merged = apply_program_changes(json(row.on_disk), json(row.loaded), json(row.current));
        inline_buffer text;
        merged.write_json(text);
        EXPECT_TRUE(merged.equals(json(row.expected)))
            << row.on_disk << " / " << row.loaded << " / " << row.current << " gave " << text.str();
    }
}

} // namespace
