// The builder of a grid: cells made at creation, brought up to date afterwards by key or index.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/builders/protocol/control_builder.h"

class grid_container_builder : public basic_control_builder {
public:
    struct cell {
        std::unique_ptr<control_builder> builder;
        int32_t column = 0;
        int32_t row = 0;
        int32_t column_end = 1;
        int32_t row_end = 1;
        int32_t alignment = 0;
    };

    // Sizes the weight lists (all 0).
    grid_container_builder(int32_t rows, int32_t columns);

    // Unscaled. Spacings, margins, weights and the focus cell are applied at creation only.
    double column_spacing = 4;
    double row_spacing = 4;
    double horizontal_margin = 4;
    double vertical_margin = 4;
    std::vector<float> row_weights;
    std::vector<float> column_weights;
    std::vector<cell> cells;
    int32_t focus_row = 0;
    int32_t focus_column = 0;

    void add(std::unique_ptr<control_builder> child, int32_t row, int32_t column, int32_t alignment = 0);

    void update(control& existing) override;

protected:
    SP<control> make() override;
    // A grid with as many cells as the builder.
    bool accepts(control* existing) override;
};
