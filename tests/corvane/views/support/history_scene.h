// Ten history rows of a repository made with git (merges, branch heads not reached yet, tags and
// remote branches that condense), in a white column under a fixture theme: the scene the golden
// image and the Xvfb window show.
#pragma once

#include <memory>
#include <vector>

#include "corvane/browse/history/history_lanes.h"
#include "corvane/views/history/commit_summary_row.h"
#include "ui/controls/support/fake_theme.h"
#include "ui/controls/tree/control.h"

namespace history_scene {

inline constexpr int row_count = 10;
inline constexpr int row_height = 34;
inline constexpr int width = 280;
inline constexpr int height = row_count * row_height;

// The rows stacked from the top on white.
class row_column : public control {
public:
    std::vector<SP<commit_summary_control>> rows;
    int draws = 0;
    void draw(px_render_context& context, rect clip) override;
    void on_layout() override;
};

struct scene {
    SP<fake_theme> theme;
    SP<row_column> column;
    // The lane record of each row, top first.
    std::vector<history_row_lanes> lanes;
    // The commit graph the rows point into.
    std::shared_ptr<void> graph;
};

// Makes the repository, reads its history and builds the rows; the column is themed but not yet in
// a window.
std::unique_ptr<scene> make_scene();

} // namespace history_scene
