// The merge helper: heading, option check boxes, the command it will run, and Cancel and Merge.
#include "corvane/page_render/merge/merge_helper.h"

#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/page_render/frame/main_container.h"
#include "corvane/page_render/frame/page_builders.h"
#include "platform/window/key_binding.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/grid_container_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"

namespace {

// The ref the helper merges, by the name it was asked for; a bare commit by its id.
std::string merge_ref_name(const browse_navigation_state& page) {
    const merge_target_record& target = page.merge_helper_target;
    return target.has_ref ? target.ref_name : to_hex(target.id);
}

// The branch the helper merges into, or "HEAD" when detached.
std::string merge_into_name(const browse_repository_state& page) {
    if (!page.head_ref.symbolic)
        return "HEAD";
    return ostrel::parse_ref(substring(page.head_ref.target)).name.to_string();
}

// The bordered label shared by both ref names in the heading and by the command text in the
// preview, so one theme class styles all three.
std::unique_ptr<label_with_border_builder> highlight(std::string text) {
    auto label = std::make_unique<label_with_border_builder>(std::move(text));
    label->lowered = 1;
    label->theme_class = "label_control merge_helper_highlight_label";
    return label;
}

// A two-by-two grid: the commit count and the merged ref in row 0, the receiving branch in row 1.
// The count is the incoming side of the merge base result, so 1 reads "Merge 1 commit from: "
// while 0 and 3 take the plural.
std::unique_ptr<control_builder> heading(const browse_navigation_state& navigation,
                                         const browse_repository_state& repository, const std::string& ref) {
    const uint64_t count = navigation.merge_base_result.incoming;
    auto grid = std::make_unique<grid_container_builder>(2, 2);
    grid->column_spacing = 8;
    grid->row_spacing = 4;
    grid->horizontal_margin = 0;
    grid->vertical_margin = 0;
    grid->add(std::make_unique<label_builder>("Merge " + std::to_string(count) +
                                              (count == 1 ? " commit" : " commits") + " from: "),
              0, 0, 5);
    grid->add(highlight(ref), 0, 1, 5);
    grid->add(std::make_unique<label_builder>("Into: "), 1, 0, 5);
    grid->add(highlight(merge_into_name(repository)), 1, 1, 5);
    return grid;
}

// The boxes hold no choice of their own. Each one is drawn from `bits`, and a click posts a
// complete new option set, so the list shows a change once it is rendered again from the page.
std::unique_ptr<control_builder> options_list(uint8_t bits, bool fast_forward, const browse_page_post& post) {
    struct option {
        const char* text;
        const char* description;
        uint8_t bit;
        bool shown;
        bool disabled;
    };
    // The last two columns are `shown` and `disabled`. --no-ff is offered only where a
    // fast-forward is possible, since otherwise a merge commit results anyway. Squash excludes
    // --no-ff and --no-commit in both directions: with bits 2 (squash) those two are disabled
    // while --squash stays enabled and can be unticked; with bits 4 (no-commit) only --squash is
    // disabled.
    const option options[] = {
        {"--no-ff  ", "Always create a merge commit", merge_no_ff, fast_forward, (bits & merge_squash) != 0},
        {"--no-commit  ", "Stage the merge, but don't commit yet", merge_no_commit, true,
         (bits & merge_squash) != 0},
        {"--squash  ", "Combine merged changes into a single commit", merge_squash, true,
         (bits & (merge_no_ff | merge_no_commit)) != 0},
        {"--allow-unrelated-histories  ", "Allow merging branches that do not share a common ancestor",
         merge_allow_unrelated, true, false},
    };
    auto list = std::make_unique<linear_container_builder>(linear_container_control::column);
    list->theme_class = "merge_options_container";
    for (const option& o : options) {
        if (!o.shown)
            continue;
        // XOR changes this option's bit and keeps the others: from bits 5 (no-ff and no-commit),
        // the --no-commit box posts 1; from bits 1 it posts 5.
        const uint8_t flipped = bits ^ o.bit;
        // The callback ignores the checked state it is handed and posts the set worked out at
        // render time. `post` is captured by value because the parameter is a reference and the
        // click comes after this function has returned.
        list->add(render_checkbox((bits & o.bit) != 0,
                                  [post, flipped](bool) {
                                      post(browse_messages::set_merge_options{flipped});
                                      return true;
                                  },
                                  o.text, o.description, o.disabled));
    }
    return list;
}

// The command line with its explanation below. The text is for reading only: what runs is the
// payload assembled in buttons() from the same bits, so the two must be changed together.
std::unique_ptr<control_builder> preview(uint8_t bits, bool fast_forward, const std::string& ref) {
    auto line = std::make_unique<linear_container_builder>(linear_container_control::row);
    line->add_centred(std::make_unique<label_builder>("Runs git command "));
    line->add_centred(highlight(merge_preview_text(bits, ref)));
    auto help = std::make_unique<label_builder>(merge_help_text(bits, fast_forward));
    help->theme_class = "label_control merge_helper_help_text_label";
    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->add(std::move(line));
    column->add(std::move(help));
    return column;
}

std::unique_ptr<control_builder> buttons(uint8_t bits, const std::string& ref, const browse_page_post& post) {
    auto row = std::make_unique<linear_container_builder>(linear_container_control::row);
    row->theme_class = "merge_helper_buttons_container";
    auto cancel =
        std::make_unique<button_builder>("Cancel", [post] { post(browse_messages::hide_overlay{}); });
    cancel->command_name = "hide_overlay";
    row->add(std::move(cancel));

    // Each option bit maps to one payload flag. A new merge_option_bit needs an entry here as well
    // as in options_list, merge_preview_text and merge_options_json, or the preview and the
    // command would disagree.
    merge_payload flags;
    flags.ref = ref;
    flags.no_commit = (bits & merge_no_commit) != 0;
    flags.no_fast_forward = (bits & merge_no_ff) != 0;
    flags.squash = (bits & merge_squash) != 0;
    flags.allow_unrelated_histories = (bits & merge_allow_unrelated) != 0;
    const git_command merge{std::move(flags)};
    // The closure owns a copy of the command, so the button runs the options and ref of the render
    // that built it. The overlay's hide message is posted before the merge command.
    auto run = std::make_unique<button_builder>("Merge", [post, merge] {
        post(browse_messages::hide_overlay{});
        post(browse_messages::run_git_command{merge});
    });
    // $branch and $options carry the names of the variables that render_merge_helper fills in
    // around the whole helper; renaming one there means renaming it here.
    run->command_name = "merge_branch {\"branch\": \"$branch\", \"options\": \"$options\"}";
    run->add_attributes = theme_attribute::dark | theme_attribute::highlighted;
    row->add(std::move(run));

    auto aligned = std::make_unique<aligned_container_builder>(std::move(row));
    aligned->alignment = alignment_flags::top | alignment_flags::right;
    aligned->size_mode = aligned_size_mode::preferred;
    return aligned;
}

} // namespace

// The flags come out in a fixed order, whatever order they were ticked in, with the ref last:
// options 5 and ref "topic" give "git merge --no-ff --no-commit topic", options 0 give "git merge
// topic".
std::string merge_preview_text(uint8_t options, const std::string& ref) {
    std::string text = "git merge";
    if (options & merge_no_ff)
        text += " --no-ff";
    if (options & merge_squash)
        text += " --squash";
    if (options & merge_no_commit)
        text += " --no-commit";
    if (options & merge_allow_unrelated)
        text += " --allow-unrelated-histories";
    return text + " " + ref;
}

// The order of the tests decides the text. Squash wins over everything, and an impossible
// fast-forward is reported before a disabled one, so options 1 without a possible fast-forward
// says "not possible" rather than "disabled". The no-commit and unrelated-histories bits do not
// affect the result.
std::string merge_help_text(uint8_t options, bool fast_forward) {
    if (options & merge_squash)
        return "squash merge - all changes will be squashed into a regular commit";
    if (!fast_forward)
        return "fast-forward merge not possible - a merge commit will be created";
    if (options & merge_no_ff)
        return "fast-forward merge disabled - a merge commit will be created";
    return "fast-forward merge - no merge commits will be created";
}

// Options 5 give an array of "--no-ff" and "--no-commit"; options 0 give an empty array, not an
// empty string. The order differs from the preview's, with --no-commit ahead of --squash.
std::string merge_options_json(uint8_t options) {
    value::array chosen;
    if (options & merge_no_ff)
        chosen.emplace_back("--no-ff");
    if (options & merge_no_commit)
        chosen.emplace_back("--no-commit");
    if (options & merge_squash)
        chosen.emplace_back("--squash");
    if (options & merge_allow_unrelated)
        chosen.emplace_back("--allow-unrelated-histories");
    inline_buffer text;
    value(std::move(chosen)).write_json(text);
    return std::string(text.data(), text.size());
}

std::unique_ptr<control_builder> render_merge_helper(const page_render_call& call) {
    const render_reads& page = call.page;
    const browse_navigation_state& navigation = page.navigation();
    // The options, the fast-forward flag and the ref are read once here and handed to every part,
    // so check boxes, preview, button and context variables describe the same merge.
    const uint8_t bits = navigation.merge_options;
    const bool fast_forward = navigation.merge_base_result.fast_forward;
    const std::string ref = merge_ref_name(navigation);

    auto column = std::make_unique<linear_container_builder>(linear_container_control::column);
    column->theme_class = "merge_helper_container";
    // `page` is passed twice because it converts to each of the two narrower states that heading()
    // takes.
    column->add(heading(page, page, ref));
    column->add(options_list(bits, fast_forward, call.post));
    column->add(preview(bits, fast_forward, ref));
    column->add_expanding(buttons(bits, ref, call.post));

    const std::string options = merge_options_json(bits);
    // The variables wrap the whole column, buttons included. Ref and options are captured by value
    // because the filling callback outlives these locals.
    auto context = std::make_unique<context_variable_builder>(std::move(column),
                                                              [ref, options](context_variable_map& map) {
                                                                  map["branch"] = ref;
                                                                  map["options"] = options;
                                                              });
    // Inside the helper "merge_helper" is true; only a boolean operand is compared with it.
    context->answer_context = [](const context_rule& query) {
        if (query.key != "merge_helper" || !query.operand.is_boolean())
            return false;
        return context_rule_holds(query, value(true));
    };
    return context;
}
