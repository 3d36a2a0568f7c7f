// The overlay that confirms a merge into the current branch and picks its options.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <cstdint>
#include <memory>
#include <string>

// The option bits of a merge.
enum merge_option_bit : uint8_t {
    merge_no_ff = 1,
    merge_squash = 2,
    merge_no_commit = 4,
    merge_allow_unrelated = 8,
};

// "git merge", the chosen flags and the ref: what Merge will run.
std::string merge_preview_text(uint8_t options, const std::string& ref);
// What the chosen options make of the merge.
std::string merge_help_text(uint8_t options, bool fast_forward);
// The chosen options as a JSON array, for commands run inside the helper.
std::string merge_options_json(uint8_t options);

std::unique_ptr<control_builder> render_merge_helper(const page_render_call& call);
