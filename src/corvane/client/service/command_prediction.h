// What a git command will do to the repository's lists, applied to a snapshot at once so that the
// page shows the result before the rescan after the command confirms it.
#pragma once

#include "corvane/client/service/request_tables.h"

#include <cstdint>

class symbol_index_settings;
struct diff_line_bounds;
struct git_command;
namespace ostrel {
struct repository_snapshot;
}

// Change bits a prediction reports with the snapshot: 1 the lists changed, 2 the unstaged side, 4
// the staged side.
enum : uint32_t {
    predicted_lists_bit = 1,
    predicted_unstaged_bit = 2,
    predicted_staged_bit = 4,
};

// Where hunk predictions find their base diff and keep the diffs they predict.
struct prediction_context {
    predicted_diff_table& predicted;
    const file_diff_table& loaded;
    symbol_index_settings* symbols = nullptr; // names the predicted diffs' symbols when set
    bool ignore_whitespace = false;
    bool& graph_stale;
};

// Changes s as the command will; 0 when nothing is predicted.
uint32_t predict_command_effect(const git_command& command, ostrel::repository_snapshot& s,
                                prediction_context& context);

// The hunk commands; false when their diff is not at hand as lexed text.
bool predict_stage_hunk(const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                        ostrel::repository_snapshot& s, prediction_context& context);
bool predict_discard_hunk(const file_diff_key& key, const std::vector<diff_line_bounds>& bounds,
                          ostrel::repository_snapshot& s, prediction_context& context);
