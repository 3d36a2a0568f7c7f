// Why a file's body shows no lines, or shows its mode change: the short texts of the description
// box and the rule for when a file counts as mode-changed.
#pragma once

#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/operations/commands/file_diff_key.h"

#include <string>

// Mode kinds differ in anything but the executable bit, or in that bit against a stored version
// (the executable bit of a working file is not tracked everywhere), and neither side is missing.
bool file_mode_changed(const file_diff_key& key);
// The old mode's name, " → ", the new mode's name.
std::string file_mode_change_text(const file_diff_key& key);

struct diff_description {
    enum class kind : int32_t {
        none = 0,
        text = 1,
        load_diff = 2, // a "Load Diff" button
        loading = 3,   // the full diff was asked for and is on its way
    };
    kind what = kind::none;
    std::string text;

    bool operator==(const diff_description&) const = default;
};

// The first description that applies: submodule update, binary change, size limits, hidden white
// space, changed line ends, unchanged or empty contents; none when the hunks say it all.
diff_description describe_file_diff(const file_diff_key& key, const lexed_diff& diff);
