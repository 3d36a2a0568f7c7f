// How the page changes the display lines of a delivered text diff. The lines are built by the layer
// that lexes, which the tab installs through this interface; the page only asks, and counts a
// revision of its record when the lines changed.
#pragma once

#include <cstdint>
#include <optional>

struct file_diff;

class diff_display_editor {
public:
    enum class context_widening : int32_t {
        not_text = 0,     // the diff has no text lines (an image), nothing changed
        no_such_hunk = 1, // the hunk index is outside the diff's hunks, nothing changed
        widened = 2,      // the lines were built again with the wider context
    };

    virtual ~diff_display_editor() = default;

    // The white-space flag the diff's lines were built with; nothing for a diff without text lines.
    virtual std::optional<bool> lines_ignore_whitespace(const file_diff& diff) const = 0;
    // Builds a text diff's lines again with or without white-space changes; false (nothing built)
    // for a diff without text lines.
    virtual bool rebuild_ignoring_whitespace(const file_diff& diff, bool ignore) = 0;
    // Switches between the hunks and the entire file and builds the lines again; the new state,
    // nothing for a diff without text lines.
    virtual std::optional<bool> toggle_entire_file(const file_diff& diff) = 0;
    // Shows up to `lines` more unchanged lines above or below the hunk of that index among the
    // hunks shown (with or without white space, as the lines were built): at least what the hunk
    // shows and at least three, never beyond its neighbour or the file's end.
    virtual context_widening widen_hunk_context(const file_diff& diff, int32_t hunk_index, bool above,
                                                int32_t lines) = 0;
};
