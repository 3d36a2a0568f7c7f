// Keys and lexed diffs the file body tests are built from: ids by their last byte, numbered lines
// with some of them changed, and diffs lexed as plain text.
#pragma once

#include "corvane/lexed/display/diff_lines.h"
#include "corvane/lexed/support/lexed_dump.h"
#include "corvane/operations/commands/file_diff_key.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>

namespace diff_test {

inline ostrel::object_id id_of(uint8_t last) {
    ostrel::object_id id;
    id.bytes[19] = last;
    return id;
}

inline file_diff_key key_of(ostrel::object_id old_id, ostrel::object_id new_id,
                            file_mode_kind old_mode = file_mode_kind::regular,
                            file_mode_kind new_mode = file_mode_kind::regular) {
    file_diff_key key;
    key.old_path = key.new_path = "f.txt";
    key.old_id = old_id;
    key.new_id = new_id;
    key.old_mode_kind = old_mode;
    key.new_mode_kind = new_mode;
    return key;
}

// "line N" for N from 1 to count, "changed N" for the changed ones.
inline std::string numbered(int count, std::initializer_list<int> changed = {}) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const bool is_changed = std::find(changed.begin(), changed.end(), i) != changed.end();
        text += (is_changed ? "changed " : "line ") + std::to_string(i) + "\n";
    }
    return text;
}

struct diff_options {
    bool ignore_whitespace = false;
    uint32_t limit_state = diff_limit_none;
    bool entire_file = false;
    ostrel::newline_normalisation newline = ostrel::newline_normalisation::none;
};

inline std::shared_ptr<lexed_diff> lexed(const std::string& old_bytes, const std::string& new_bytes,
                                         diff_options options = {}) {
    static lexed_test::plain_environment environment;
    auto diff = std::make_shared<lexed_diff>();
    build_file_diff(*diff, old_bytes, encoding_utf8, new_bytes, encoding_utf8, environment.syntax,
                    options.newline, options.ignore_whitespace, 0, 0, options.entire_file,
                    options.limit_state);
    return diff;
}

} // namespace diff_test
