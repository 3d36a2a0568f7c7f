// How the page shows image diffs: one record per file path and one page-wide style that starts
// from the setting until the user picks another.
#pragma once

#include "core/memory/open_hash_table.h"
#include "core/text/substring.h"

#include <cstdint>

// How a changed image is compared; the numbers are the saved state's.
enum image_diff_mode : int32_t {
    image_diff_side_by_side = 0,
    image_diff_onion_skin = 1,
};

// What one file's image diff view reported last: its split and its position.
struct image_diff_file_record {
    int32_t split = 0;
    int64_t position = 0;

    bool operator==(const image_diff_file_record&) const = default;
};

// What a view asks for: the style in force and the file's record.
struct image_diff_lookup {
    image_diff_mode style = image_diff_side_by_side;
    int32_t split = 0;
    int64_t position = 0;

    bool operator==(const image_diff_lookup&) const = default;
};

class image_diff_table {
public:
    // The style in force: the user's once overridden, else the setting's.
    image_diff_mode effective_style() const { return overridden_ ? current_style_ : default_style_; }
    // A path never set answers the default record.
    image_diff_lookup lookup(substring path) const;
    // Stores the file's record and makes style the current one; a style other than the setting's
    // overrides it for good (setting the default style back keeps the override).
    void set(substring path, image_diff_mode style, image_diff_file_record record);
    // Switches between side by side and onion skin.
    void toggle_style();

    // The setting's style; the user's choice, once made, stays in force.
    void set_default_style(image_diff_mode style) { default_style_ = style; }
    image_diff_mode default_style() const { return default_style_; }
    image_diff_mode current_style() const { return current_style_; }
    bool overridden() const { return overridden_; }
    // Forgets every file's record; the styles stay.
    void clear_records() { entries_.clear(); }
    uint32_t record_count() const { return entries_.size(); }

private:
    string_hash_map<image_diff_file_record> entries_;
    image_diff_file_record default_record_;
    image_diff_mode default_style_ = image_diff_side_by_side;
    bool overridden_ = false;
    image_diff_mode current_style_ = image_diff_side_by_side;
};
