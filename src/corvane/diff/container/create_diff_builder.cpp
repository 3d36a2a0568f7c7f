// The builder of one changed file's body.
#include "corvane/diff/container/create_diff_builder.h"

#include "corvane/diff/container/diff_container.h"
#include "corvane/diff/container/diff_description.h"
#include "corvane/diff/container/hunk_with_child.h"
#include "corvane/diff/container/render_hunks.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/image/render_image_diff.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/controls/containers/linear_container_control.h"

namespace {

// Assembles the controls for one changed file's body. An image diff goes straight to
// render_image_diff; everything else becomes a column with an optional mode-change box, an
// optional description box and then the diff container. One hunk_context, held by shared pointer
// inside the hunk factory, carries the callbacks, offsets and environment, so that hunk boxes
// built long after create_diff_builder has returned still reach them.
std::unique_ptr<control_builder> file_mode_hunk(const file_diff_key& key,
                                                text_control_environment& environment,
                                                const diff_file_mode_callback& file_mode) {
    std::unique_ptr<control_builder> button;
    if (file_mode) {
        // The new side tells the direction: a working directory id there means the mode change is
        // not staged yet, and the button stages it.
        const bool staging = is_working_directory_id(key.new_id);
        // The handler runs after this call has ended, so it captures key and file_mode by copy,
        // not by reference.
        auto made = std::make_unique<button_builder>(
            staging ? "Stage hunk" : "Unstage hunk", [key, file_mode, staging] {
                // Each branch pairs the id of one side with the mode of the other, so the entry
                // keeps its content and changes its mode alone. Staging regular to executable
                // sends old_id with executable; unstaging it sends new_id with regular.
                if (staging)
                    file_mode(key.old_id, key.new_mode_kind, key.path(), resize_delay_action::other);
                else
                    file_mode(key.new_id, key.old_mode_kind, key.path(), resize_delay_action::plain_click);
            });
        made->theme_class = "button_control hunk_button";
        made->release_after_click = 0;
        button = std::move(made);
    }
    // With an empty file_mode the button is still null here, and the box shows the text alone.
    return create_hunk_with_child(std::move(button), "File mode changed:",
                                  hunk_description_builder(environment, file_mode_change_text(key)));
}

std::unique_ptr<control_builder> load_diff_description(const diff_description& description,
                                                       const diff_load_callback& load_diff) {
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "hunk_description_container";
    // While the diff is loading, the icon takes the button's place and the early return keeps the
    // button out, so the request cannot be clicked a second time.
    if (description.what == diff_description::kind::loading) {
        auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
        row->add_centred(std::make_unique<icon_builder>("loading", "Loading..."));
        auto holder = std::make_unique<min_size_themed_container_builder>(std::move(row));
        holder->theme_class = "load_diff_icon_container";
        column->add_centred(std::move(holder));
        return column;
    }
    column->add_centred(std::make_unique<button_builder>("Load Diff", [load_diff] {
        if (load_diff)
            load_diff();
    }));
    return column;
}

std::unique_ptr<control_builder> description_hunk(const diff_description& description,
                                                  text_control_environment& environment,
                                                  const diff_load_callback& load_diff) {
    // A null result means no box; create_diff_builder tests for it before adding to the column.
    switch (description.what) {
    case diff_description::kind::none:
        return nullptr;
    case diff_description::kind::text:
        return create_hunk_with_child(nullptr, "", hunk_description_builder(environment, description.text));
    case diff_description::kind::load_diff:
    case diff_description::kind::loading:
        return create_hunk_with_child(nullptr, "", load_diff_description(description, load_diff));
    }
    return nullptr;
}

// Added and deleted files have one side only: they always show inline.
diff_hunk_factory make_hunk_factory(std::shared_ptr<const hunk_context> context) {
    // Capturing the shared pointer by value keeps the context alive as long as any copy of the
    // factory, and the container control stores one for the boxes it builds later.
    return [context](const std::shared_ptr<lexed_diff>& diff, size_t index,
                     file_diff_style style) -> SP<control> {
        const bool one_side =
            ostrel::object_id_is_zero(context->key.old_id) || ostrel::object_id_is_zero(context->key.new_id);
        if (style == file_diff_style::inline_hunks || one_side)
            return render_inline_hunk(diff, index, *context);
        return render_side_by_side_hunk(diff, index, *context);
    };
}

} // namespace

std::unique_ptr<control_builder> create_diff_builder(
    std::string context_text, const file_diff_key& key, const file_diff& diff, file_diff_style style,
    image_diff_style image_style, text_control_environment& environment, timer_scheduler& timers,
    diff_stage_callback stage, diff_discard_callback discard, diff_revert_callback revert,
    diff_cherry_pick_callback cherry_pick, diff_file_mode_callback file_mode, diff_history_callback history,
    diff_expand_context_callback expand_context, diff_load_callback load_diff,
    diff_image_style_callback image_style_changed, diff_entire_file_callback entire_file) {
    // Images leave here before any column or hunk context is made; of the callbacks,
    // image_style_changed alone is used for them.
    if (diff.kind == file_diff::image) {
        // One empty image_diff, made on first use, serves each file whose images pointer is null.
        static const image_diff no_images;
        return render_image_diff(key, diff.images ? *diff.images : no_images, image_style,
                                 image_style_changed);
    }
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->focus_index = 0;

    auto context = std::make_shared<hunk_context>();
    // Taken over the whole diff and not per hunk, so that all boxes share one value, whenever they
    // are built. Without a diff it is 0.
    context->largest_line = diff.diff ? largest_line_number(*diff.diff) : 0;
    context->context_text = std::move(context_text);
    context->key = key;
    // The context holds bare addresses of the environment and the timers, and it outlives this
    // call with the factory.
    context->environment = &environment;
    context->timers = &timers;
    context->offsets = std::make_shared<hunk_offsets>();
    // The order here must match the order of the fields in callbacks. Revert and cherry-pick have
    // the same function type, so swapping those two would compile and run the wrong action.
    context->callbacks = {std::move(stage),       std::move(discard), std::move(revert),
                          std::move(cherry_pick), std::move(history), std::move(expand_context),
                          std::move(entire_file)};

    // The mode box and the description box are decided separately, so a file can show both, the
    // mode box on top.
    if (file_mode_changed(key))
        column->add(file_mode_hunk(key, environment, file_mode));
    if (diff.diff)
        if (std::unique_ptr<control_builder> description =
                description_hunk(describe_file_diff(key, *diff.diff), environment, load_diff))
            column->add(std::move(description));
    // Added even when diff.diff is null; the container then holds no hunks. The context is moved
    // because this is its last use.
    column->add_expanding(std::make_unique<diff_container_builder>(
        diff.diff, make_hunk_factory(std::move(context)), key, style));
    return column;
}
