// A changed file's body as the diff view shows it, for the benchmarks of the diff view: made by
// create_diff_builder as inline hunks in a scroll area, with no handler that does anything.
#pragma once

#include "corvane/diff/container/create_diff_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"

#include <memory>

inline std::unique_ptr<control_builder> diff_body(text_control_environment& environment,
                                                  timer_scheduler& timers, const file_diff_key& key,
                                                  const file_diff& diff) {
    auto made = std::make_unique<scroll_area_builder>(create_diff_builder(
        "", key, diff, file_diff_style::inline_hunks, {}, environment, timers,
        [](const file_diff_key&, const std::vector<diff_line_bounds>&, resize_delay_action) {},
        [](const file_diff_key&, const std::vector<diff_line_bounds>&, prompt_message_type) {}, nullptr,
        nullptr, nullptr, nullptr, [](const file_diff_key&, uint64_t, int32_t, bool) {}, nullptr, nullptr,
        [](const ostrel::object_id&, const ostrel::object_id&) {}));
    made->theme_class = "scroll_area_control";
    return made;
}
