// The body of a changed image file: the added or deleted image, the unchanged one, or the two
// versions side by side or as an onion skin with the toggles between them.
#pragma once

#include "corvane/diff/image/image_diff_control.h"
#include "corvane/diff/image/image_diff_style.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/operations/commands/file_diff_key.h"

#include <functional>
#include <memory>

class control_builder;

// Each press of a toggle and each move of the opacity slider calls on_style with the new style.
std::unique_ptr<control_builder> render_image_diff(const file_diff_key& key, const image_diff& images,
                                                   image_diff_style style,
                                                   const std::function<void(image_diff_style)>& on_style);

// One image above its width and height.
std::unique_ptr<control_builder> render_image_with_metadata(const image_diff_picture& picture);

// The old (first) or the new side of the decoded images.
image_diff_picture old_picture(const image_diff& images);
image_diff_picture new_picture(const image_diff& images);
