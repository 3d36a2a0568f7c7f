// The browse page's diff display editor over lexed diffs: the page asks, the lexed library builds
// the lines. Names the symbols of rebuilt lines once the tab's symbol settings are known.
#pragma once

#include "corvane/browse/model/diff_display_editor.h"

class symbol_index_settings;
struct lexed_diff;

class lexed_diff_display final : public diff_display_editor {
public:
    // The tab's, not owned; null until known (rebuilt lines then keep the symbol names they were
    // delivered with).
    void use_symbol_settings(symbol_index_settings* settings) { symbols_ = settings; }

    std::optional<bool> lines_ignore_whitespace(const file_diff& diff) const override;
    bool rebuild_ignoring_whitespace(const file_diff& diff, bool ignore) override;
    std::optional<bool> toggle_entire_file(const file_diff& diff) override;
    context_widening widen_hunk_context(const file_diff& diff, int32_t hunk_index, bool above,
                                        int32_t lines) override;

private:
    symbol_index_settings* symbols_ = nullptr;
};
