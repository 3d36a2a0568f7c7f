// Building one hunk box: its header with the label, entire-file switch and action buttons, its
// read-only panes, the shared actions object and the draggable edges.
#include "corvane/diff/container/render_hunks.h"

#include "corvane/diff/container/diff_container.h"
#include "corvane/diff/file/file_diff_header.h"
#include "corvane/diff/hunk/hunk_actions_handler.h"
#include "corvane/diff/hunk/hunk_container.h"
#include "corvane/diff/hunks/hunk_text.h"
#include "corvane/diff/scroll/synchronised_scroll_handler.h"
#include "corvane/diff/text/diff_text_panes.h"
#include "corvane/diff/text/line_maps.h"
#include "corvane/diff/text/line_selection.h"
#include "corvane/lexed/display/diff_lines.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/hazard_button.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/menus/dropdown_button_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/containers/themed_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/settings/settings.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>

namespace {

using bounds_list = std::vector<diff_line_bounds>;

// Copies of one hunk's two line-number lists (inline: old and new; side by side: left and right):
// the lexed diff may rebuild its lines in place while the hunk box still shows them.
struct hunk_lines {
    // The index is the display row and the value is the 0-based line number on that side, negative
    // where the row has no line there. Both lists have one entry for each row of the hunk.
    std::vector<int32_t> first;
    std::vector<int32_t> second;
};

// Turns a half-open range of display rows into line bounds on both sides. The end is looked up as
// a row of its own, so line_of_row is also asked for the row just past the last: a whole hunk of 5
// rows asks for rows 0 and 5.
diff_line_bounds display_lines_bounds(const hunk_lines& lines, int64_t begin, int64_t end) {
    const auto at = [](const std::vector<int32_t>& map, int64_t row) {
        return uint64_t(line_of_row(row, map));
    };
    return {at(lines.first, begin), at(lines.first, end), at(lines.second, begin), at(lines.second, end)};
}

// The label ends in one colon: "int f()" becomes "int f():", while "public:" stays as it is. An
// empty symbol stays empty instead of turning into a lone colon.
std::string label_text(const std::string& symbol) {
    // The test for empty has to come first, as back() on an empty string is undefined.
    if (symbol.empty() || symbol.back() == ':')
        return symbol;
    return symbol + ":";
}

SP<control> label_box(const std::string& symbol) {
    label_builder label(label_text(symbol));
    SP<themed_container_control> box(new themed_container_control);
    box->set_class("hunk_label_container");
    box->add_child(label.create().get());
    return box;
}

// The nearest diff container above the control gets the hunk as its anchor before the page is
// asked to switch the entire-file view.
void switch_entire_file(control* from, size_t hunk_index, const file_diff_key& key,
                        const diff_entire_file_callback& entire_file) {
    // The walk starts at the control itself and stops at the first match, so with nested
    // containers only the innermost one gets the anchor.
    for (control* c = from; c; c = c->parent())
        if (auto* container = dynamic_cast<diff_container_control*>(c)) {
            container->anchor_hunk = int32_t(hunk_index);
            break;
        }
    // Without a callback the click changes nothing but the anchor.
    if (entire_file)
        entire_file(key.old_id, key.new_id);
}

// The buttons of a hunk's header, in the header's two action places.
struct hunk_buttons {
    // Null when the file offers only discard or history; otherwise the stage button, the menu of
    // more commands or a hidden button.
    SP<control> primary;
    // Null when the file offers neither discard nor history.
    SP<control> secondary;
};

// The command name may be null, as it is for the history button. A button with keep_pressed gets
// release_after_click 0 and is not released by the click itself.
SP<control> make_button(const char* caption, const char* command_name, button_control::click_callback click,
                        bool keep_pressed) {
    button_builder b(caption, std::move(click));
    b.theme_class = "button_control hunk_button";
    b.command_name = command_name;
    b.release_after_click = keep_pressed ? 0 : 1;
    return b.create();
}

// Fills two places from up to four callbacks, by precedence: stage goes before the cherry-pick
// menu in the primary place, and discard before history in the secondary one. A file with stage,
// discard and history thus shows Stage Hunk and Discard Hunk, and the history button made on the
// way is dropped.
hunk_buttons make_buttons(const hunk_context& context, const std::shared_ptr<hunk_actions_handler>& actions,
                          bool is_staged, hunk_container& box) {
    const hunk_callbacks& calls = context.callbacks;
    // The click functions hold the actions weakly, so a button does not prolong their life and a
    // click that comes after they are gone does nothing.
    std::weak_ptr<hunk_actions_handler> weak = actions;
    hunk_buttons made;
    // The click source is turned into the delay action that reaches the stage callback: a mouse
    // click gives plain_click, every other source gives other.
    auto stage_click = [weak](uint32_t, click_source source) {
        if (auto a = weak.lock())
            a->stage_lines(source != click_source::mouse ? resize_delay_action::other
                                                         : resize_delay_action::plain_click);
    };
    if (calls.stage) {
        // Staging and unstaging share one click function; is_staged changes only the caption and
        // the command name here, and make_actions stores the same flag in the actions.
        made.primary = make_button(is_staged ? "Unstage Hunk" : "Stage Hunk",
                                   is_staged ? "unstage_hunk" : "stage_hunk", stage_click, true);
    } else if (calls.cherry_pick) {
        SP<dropdown_button_control> menu(
            new dropdown_button_control(context.environment->resources, "Hunk.velvane-menu"));
        menu->set_class("button_control hunk_button");
        menu->tool_tip = "More Hunk Commands...";
        icon_builder icon("icon_more_hunk", "");
        menu->add_child(icon.create().get());
        // Both pointers are raw on purpose: a counted pointer to the menu inside its own click
        // function would be a cycle that never frees it. The box holds the header in which this
        // button ends up.
        hunk_container* owner = &box;
        dropdown_button_control* raw = menu.get();
        // The hunk box takes the focus before the menu opens, so the focus is already on this hunk
        // while the menu shows.
        menu->set_on_click([owner, raw] {
            focus(*owner);
            raw->show_menu();
        });
        made.primary = menu;
    }
    SP<control> history;
    if (calls.history)
        history = make_button(
            "Hunk History", nullptr,
            [weak](uint32_t, click_source) {
                if (auto a = weak.lock())
                    a->show_history();
            },
            false);
    SP<control> discard;
    if (calls.discard) {
        SP<hazard_button_control> hazard(new hazard_button_control(context.environment->windows,
                                                                   context.timers, "Click again to confirm"));
        // This builder never creates a control. Its update call puts the caption, click, class and
        // command name on the hazard button made above, which keeps that type's own way of asking
        // for a second click.
        button_builder caption("Discard Hunk", [weak](uint32_t, click_source) {
            if (auto a = weak.lock())
                a->discard_lines(prompt_message_type::none);
        });
        caption.theme_class = "button_control hunk_button";
        caption.command_name = "discard_hunk";
        caption.release_after_click = 0;
        caption.update(*hazard);
        discard = hazard;
    }
    // With no action to offer, the primary place still gets a button, which is then hidden. The
    // stage callback is empty on this path, so make_actions has left the stage action unset as
    // well.
    if (!made.primary && !history && !discard) {
        made.primary = make_button(is_staged ? "Unstage Hunk" : "Stage Hunk",
                                   is_staged ? "unstage_hunk" : "stage_hunk", stage_click, true);
        made.primary->set_visible(false);
    }
    // History gets this place only when there is no discard button.
    made.secondary = discard ? discard : history;
    return made;
}

// Binds the file's key to each callback that needs it, so that the panes and buttons deal in line
// bounds alone. A callback the file does not have leaves its action empty. The actions share
// ownership of the copied line numbers, which therefore live as long as the selection function
// does.
std::shared_ptr<hunk_actions_handler> make_actions(const hunk_context& context, bool is_staged,
                                                   std::shared_ptr<const hunk_lines> lines,
                                                   control* reveal_target) {
    const hunk_callbacks& calls = context.callbacks;
    const file_diff_key& key = context.key;
    auto actions = std::make_shared<hunk_actions_handler>();
    bounds_list whole;
    if (calls.stage || calls.history)
        whole.push_back(display_lines_bounds(*lines, 0, int64_t(lines->first.size())));
    if (calls.stage)
        actions->stage = [key, stage = calls.stage](const bounds_list& b, resize_delay_action r) {
            stage(key, b, r);
        };
    if (calls.discard)
        actions->discard = [key, discard = calls.discard](const bounds_list& b, prompt_message_type p) {
            discard(key, b, p);
        };
    if (calls.revert)
        actions->revert = [key, revert = calls.revert](const bounds_list& b) { revert(key, b); };
    if (calls.cherry_pick)
        actions->cherry_pick = [key, pick = calls.cherry_pick](const bounds_list& b) { pick(key, b); };
    // History is handed on as it is: unlike the four actions above, it is not given the key here.
    actions->history = calls.history;
    // An empty selection stands for the whole hunk, whose bounds were worked out once in advance.
    actions->selection = [whole, lines](const index_set& selected) {
        if (selected.empty())
            return whole;
        bounds_list list;
        // Each unbroken run of rows is mapped by itself, so rows between the runs are not swept
        // in. With rows 2 to 4 and row 7 selected, the ranges are 2 to 5 and 7 to 8, and rows 5
        // and 6 stay out.
        for (const index_set::range& range : selected.ranges())
            append_line_bounds(list, display_lines_bounds(*lines, range.begin, range.end));
        return list;
    };
    // The pane owns the actions: it is held weakly.
    actions->after_whole_hunk = [weak = weak_ref<control>(reveal_target)] {
        if (SP<control> c = weak.lock())
            reveal_control_top(c.get());
    };
    actions->is_staged = is_staged;
    return actions;
}

// A line of text in a view, with its paddings.
std::function<double()> line_height_of(TextBufferView* view) {
    // The counted pointer keeps the view alive for as long as the box holds the function. The
    // height is asked for on each call rather than stored, so a later change of it is followed.
    SP<TextBufferView> held(view);
    return [held] { return double(held->line_height()); };
}

void setup_dragging(hunk_container& box, const hunk_context& context, const lexed_diff& diff,
                    size_t hunk_index, TextBufferView* view) {
    // A diff that spans a range of lines, with end_line past first_line, gets no draggable edges.
    // Equal values, such as two zeros, let the setup go on.
    if (diff.end_line > diff.first_line)
        return;
    setup_context_lines_dragging(box, context.key, diff, hunk_index, context.callbacks.expand_context,
                                 line_height_of(view));
}

// The new-side line of a display line of the hunk; a line without one takes the nearest earlier
// line (else the later one) and sets missing.
diff_line_number_function new_line_function(std::shared_ptr<lexed_diff> diff, size_t hunk_index,
                                            bool inline_hunk) {
    // The function shares ownership of the diff and looks the block up again on each call, as the
    // diff may have been rebuilt in place since. That is why the hunk index is checked here each
    // time and not once at the start.
    return [diff, hunk_index, inline_hunk](int32_t display_line, bool& missing) -> int32_t {
        missing = false;
        // Negative lines must be answered before the casts below, since size_t(-1) is a huge
        // index.
        if (display_line < 0) {
            missing = true;
            return 0;
        }
        if (inline_hunk)
            return hunk_index < diff->inline_blocks.size()
                       ? diff->inline_blocks[hunk_index].new_line_at(size_t(display_line), missing)
                       : 0;
        return hunk_index < diff->side_by_side_blocks.size()
                   ? diff->side_by_side_blocks[hunk_index].new_line_at(size_t(display_line), missing)
                   : 0;
    };
}

// Puts the headers side by side and lets each take a share of the width. The callers pass one
// header for the inline layout and two for side by side.
SP<control> header_row(std::vector<SP<control>> headers) {
    SP<linear_container_control> row(new linear_container_control(linear_container_control::row));
    uint32_t expanding = 0;
    for (size_t i = 0; i < headers.size(); ++i) {
        row->insert_child(headers[i].get(), int32_t(i));
        // One bit for each child: a single header gives 1, two headers give 3. The mask has room
        // for 32 children.
        expanding |= 1u << i;
    }
    row->set_fill_children(expanding);
    return row;
}

// The button goes into the header's disclosure place: the entire-file switch, or a hidden spacer
// in the right-hand header.
SP<file_diff_header_control> hunk_header(const std::string& symbol, SP<control> left_button) {
    SP<file_diff_header_control> header(new file_diff_header_control);
    header->set_class("file_diff_hunk_header");
    header->set_title(label_box(symbol).get());
    header->set_disclosure_button(left_button.get());
    return header;
}

// Gives the box the same switch that the header button performs, with the search for the container
// starting at the box. The key and the callback are copied because the function outlives the
// render call, and the context is only a reference.
std::function<void(hunk_container&)> full_context_action(size_t hunk_index, const hunk_context& context) {
    return [hunk_index, key = context.key, entire_file = context.callbacks.entire_file](hunk_container& box) {
        switch_entire_file(&box, hunk_index, key, entire_file);
    };
}

} // namespace

int64_t largest_line_number(const lexed_diff& diff) {
    // Starting from 0 keeps a negative entry, which marks a row without a line, from becoming the
    // result.
    int64_t largest = 0;
    for (const inline_diff_block& block : diff.inline_blocks) {
        if (!block.old_line_numbers.empty())
            largest = std::max<int64_t>(largest, block.old_line_numbers.back());
        if (!block.new_line_numbers.empty())
            largest = std::max<int64_t>(largest, block.new_line_numbers.back());
    }
    return largest;
}

namespace {

// Works for both block types, since it needs nothing but their new_line_numbers. An index past the
// end gives 0.
template <typename Block>
int64_t line_offset_of(const std::vector<Block>& blocks, size_t hunk_index, int64_t padding_before) {
    if (hunk_index >= blocks.size())
        return 0;
    const std::vector<int32_t>& own = blocks[hunk_index].new_line_numbers;
    const auto first = std::find_if(own.begin(), own.end(), [](int32_t n) { return n >= 0; });
    return (first == own.end() ? 0 : *first) + padding_before;
}

// Counts the rows of the earlier hunks that take up a display row but no new-side line. The hunk's
// own rows are left out, and the second loop bound covers an index past the last block.
template <typename Block>
int64_t padding_before(const std::vector<Block>& blocks, size_t hunk_index) {
    int64_t padding = 0;
    for (size_t i = 0; i < hunk_index && i < blocks.size(); ++i)
        padding += count_value(blocks[i].new_line_numbers, -1);
    return padding;
}

// Gives the same numbers as line_offset_of with padding_before for each hunk, but carries the
// padding along, so every block is counted once instead of again for each later hunk.
template <typename Block>
std::vector<int64_t> all_offsets(const std::vector<Block>& blocks) {
    std::vector<int64_t> offsets;
    offsets.reserve(blocks.size());
    int64_t padding = 0;
    for (size_t i = 0; i < blocks.size(); ++i) {
        offsets.push_back(line_offset_of(blocks, i, padding));
        padding += count_value(blocks[i].new_line_numbers, -1);
    }
    return offsets;
}

} // namespace

// Counts from the first hunk on at every call; hunk_offsets gives the same value from its stored
// list when many hunks are built.
int64_t inline_line_offset(const lexed_diff& diff, size_t hunk_index) {
    return line_offset_of(diff.inline_blocks, hunk_index, padding_before(diff.inline_blocks, hunk_index));
}

// Side-by-side blocks have rows of their own, so the padding, and with it the offset, can differ
// from the inline one for the same hunk.
int64_t side_by_side_line_offset(const lexed_diff& diff, size_t hunk_index) {
    return line_offset_of(diff.side_by_side_blocks, hunk_index,
                          padding_before(diff.side_by_side_blocks, hunk_index));
}

// Refills both lists at once when the diff is another object or has changed. The address alone
// would not do, because a diff can be rebuilt in place; the revision and the two block counts show
// that.
void hunk_offsets::refresh(const lexed_diff& diff) {
    if (diff_ == &diff && revision_ == diff.revision && inline_.size() == diff.inline_blocks.size() &&
        side_by_side_.size() == diff.side_by_side_blocks.size())
        return;
    // The pointer is only ever compared, never followed, so the cache neither owns the diff nor
    // keeps it alive.
    diff_ = &diff;
    revision_ = diff.revision;
    inline_ = all_offsets(diff.inline_blocks);
    side_by_side_ = all_offsets(diff.side_by_side_blocks);
}

// Every lookup goes through refresh, which costs a few comparisons while the diff is unchanged. An
// index past the end gives 0, as in inline_line_offset.
int64_t hunk_offsets::inline_offset(const lexed_diff& diff, size_t hunk_index) {
    refresh(diff);
    return hunk_index < inline_.size() ? inline_[hunk_index] : 0;
}

int64_t hunk_offsets::side_by_side_offset(const lexed_diff& diff, size_t hunk_index) {
    refresh(diff);
    return hunk_index < side_by_side_.size() ? side_by_side_[hunk_index] : 0;
}

SP<control> create_full_context_button(const diff_entire_file_callback& entire_file, const file_diff_key& key,
                                       size_t hunk_index, bool entire) {
    icon_builder icon("icon_full_context", entire ? "Show only modified hunks" : "Show entire file");
    const SP<control> made_icon = icon.create();
    if (entire)
        made_icon->add_attributes(theme_attribute::selected, false);
    SP<button_control> button(new button_control);
    button->set_class("icon_button");
    button->add_child(made_icon.get());
    // The click function belongs to the button, so it holds a raw pointer to it; a counted one
    // would keep the button alive forever. The pointer is where the search for the container
    // starts.
    button_control* raw = button.get();
    button->set_on_click(
        [raw, entire_file, key, hunk_index] { switch_entire_file(raw, hunk_index, key, entire_file); });
    return button;
}

// Any early return leaves the box's expand functions and context counts untouched. Both layouts go
// through here and both read the inline blocks, so a hunk index must mean the same hunk in either
// layout.
void setup_context_lines_dragging(hunk_container& box, const file_diff_key& key, const lexed_diff& diff,
                                  size_t hunk_index, const diff_expand_context_callback& expand_context,
                                  std::function<double()> line_height) {
    if (!expand_context || diff.new_side.lines.size() < 3 || hunk_index >= diff.inline_blocks.size())
        return;
    const inline_diff_block& block = diff.inline_blocks[hunk_index];
    // A block without changes has no hunk to expand, and the last index computed below would come
    // out one less than the first.
    if (block.hunk_count == 0)
        return;
    // The block's hunk numbers index the list that matches the white space mode, so the other list
    // would give the wrong hunks.
    const std::vector<diff_display_hunk>& changes =
        diff.ignore_whitespace ? diff.whitespace_hunks : diff.hunks;
    // One box can cover several changes: first_hunk 4 with a hunk_count of 3 covers 4 to 6. The
    // upper edge then expands hunk 4 and the lower edge hunk 6.
    const uint64_t first = block.first_hunk, last = block.first_hunk + block.hunk_count - 1;
    if (last >= changes.size())
        return;
    // The last argument tells the callback which side to grow: true for above, false for below.
    box.expand_above = [key, first, expand_context](int32_t n) { expand_context(key, first, n, true); };
    box.expand_below = [key, last, expand_context](int32_t n) { expand_context(key, last, n, false); };
    box.context_above = int64_t(changes[first].context_before);
    box.context_below = int64_t(changes[last].context_after);
    box.line_height = std::move(line_height);
}

// The index must be that of an existing inline block and the context must have an environment, as
// neither is checked. The pane and its actions come first, then the header and the box, and last
// the parts that need the finished box: buttons, selection handler, focus and draggable edges.
SP<hunk_container> render_inline_hunk(const std::shared_ptr<lexed_diff>& diff, size_t hunk_index,
                                      const hunk_context& context) {
    const inline_diff_block& block = diff->inline_blocks[hunk_index];
    // Anything whose new side is not the working directory counts as staged, which turns the
    // button into Unstage Hunk.
    const bool is_staged = !is_working_directory_id(context.key.new_id);
    const bool has_more_commands = bool(context.callbacks.cherry_pick);
    text_control_environment& environment = *context.environment;

    const SP<settings> values = hunk_settings(environment.settings_files, diff->syntax.get());
    // The box's text is built for its buffer only: the buffer keeps its own copy.
    const std::vector<lexed_token> tokens = inline_block_tokens(*diff, hunk_index);
    const SP<TextBufferView> view = make_hunk_view(environment, values, diff->syntax, tokens,
                                                   has_closing_row(tokens, block.new_line_numbers.size()));
    SP<inline_diff_text_control> text(
        new inline_diff_text_control(view.get(), environment.init_data(), context.largest_line,
                                     has_more_commands, is_staged, context.context_text, context.key.new_path,
                                     new_line_function(diff, hunk_index, true), diff, hunk_index));

    // The block is a reference into the diff, so its number lists are copied here for the actions,
    // which live on after this call.
    const std::shared_ptr<hunk_actions_handler> actions = make_actions(
        context, is_staged,
        std::make_shared<const hunk_lines>(hunk_lines{block.old_line_numbers, block.new_line_numbers}),
        text.get());

    SP<control> full =
        create_full_context_button(context.callbacks.entire_file, context.key, hunk_index, diff->entire_file);
    SP<file_diff_header_control> header = hunk_header(block.symbol, full);
    // The offset is the same with or without the shared offsets; they only spare a count over the
    // earlier hunks.
    SP<hunk_container> box(new hunk_container(header_row({header}).get(),
                                              context.offsets
                                                  ? context.offsets->inline_offset(*diff, hunk_index)
                                                  : inline_line_offset(*diff, hunk_index),
                                              full_context_action(hunk_index, context)));
    // The buttons can be made only now, since the menu's click needs the box. The header already
    // sits inside the box and is filled in place.
    const hunk_buttons buttons = make_buttons(context, actions, is_staged, *box);
    header->set_right_action(buttons.primary.get());
    header->set_second_right_action(buttons.secondary.get());

    text->assign_handler(new line_selection_handler(inline_selection_callback(*text, *box)));
    SP<scroll_area_control> area(new scroll_area_control(text.get(), text.get()));
    area->set_class("ldiff scroll_area_control");
    // The focus is linked from the inside out, each time after the child has been placed: the text
    // within the area, then the area within the box. Focus that reaches the box can thus be led on
    // to the text.
    focus(*text, area.get());
    box->set_body(area.get());
    focus(*area, box.get());
    // The box and the pane share one actions object, which is also the one the header buttons
    // point to weakly.
    box->set_actions(actions);
    text->set_hunk_actions(actions);
    setup_dragging(*box, context, *diff, hunk_index, view.get());
    return box;
}

// Follows the same order as the inline version and has the same preconditions, here for the
// side-by-side blocks. The differences are two panes with a header each, one actions object for
// both, and a scroll handler that joins the panes.
SP<hunk_container> render_side_by_side_hunk(const std::shared_ptr<lexed_diff>& diff, size_t hunk_index,
                                            const hunk_context& context) {
    const side_by_side_diff_block& block = diff->side_by_side_blocks[hunk_index];
    const bool is_staged = !is_working_directory_id(context.key.new_id);
    const bool has_more_commands = bool(context.callbacks.cherry_pick);
    text_control_environment& environment = *context.environment;

    const SP<settings> values = hunk_settings(environment.settings_files, diff->syntax.get());
    // Builds one pane and also hands its view back through the last parameter, because the
    // draggable edges need the right one later. Both panes, the old side too, translate display
    // lines to new-side lines.
    const auto pane = [&](const std::vector<lexed_token>& tokens, const std::vector<int32_t>& numbers,
                          SP<TextBufferView>& view) {
        view = make_hunk_view(environment, values, diff->syntax, tokens,
                              has_closing_row(tokens, numbers.size()));
        return SP<side_by_side_diff_text_control>(new side_by_side_diff_text_control(
            view.get(), environment.init_data(), context.largest_line, has_more_commands, is_staged,
            context.context_text, context.key.new_path, new_line_function(diff, hunk_index, false), numbers));
    };
    SP<TextBufferView> left_view, right_view;
    SP<side_by_side_diff_text_control> left, right;
    {
        // The extra scope frees both token lists as soon as the panes have been built from them.
        const side_by_side_tokens columns = side_by_side_block_tokens(*diff, hunk_index);
        left = pane(columns.old_tokens, block.old_line_numbers, left_view);
        right = pane(columns.new_tokens, block.new_line_numbers, right_view);
    }

    const std::shared_ptr<hunk_actions_handler> actions = make_actions(
        context, is_staged,
        std::make_shared<const hunk_lines>(hunk_lines{block.old_line_numbers, block.new_line_numbers}),
        left.get());

    SP<control> full =
        create_full_context_button(context.callbacks.entire_file, context.key, hunk_index, diff->entire_file);
    SP<file_diff_header_control> left_header = hunk_header(block.old_symbol, full);
    // The entire-file switch is only in the left header. The hidden button fills the same place in
    // the right one, so that the two labels are set in alike.
    button_builder spacer("", std::function<void()>());
    spacer.theme_class = "disclosure_button_control";
    spacer.visibility = visibility_hidden;
    SP<file_diff_header_control> right_header = hunk_header(block.new_symbol, spacer.create());
    SP<hunk_container> box(new hunk_container(header_row({left_header, right_header}).get(),
                                              context.offsets
                                                  ? context.offsets->side_by_side_offset(*diff, hunk_index)
                                                  : side_by_side_line_offset(*diff, hunk_index),
                                              full_context_action(hunk_index, context)));
    // The buttons act on the hunk as a whole, so they appear once, at the right end of the right
    // header.
    const hunk_buttons buttons = make_buttons(context, actions, is_staged, *box);
    right_header->set_right_action(buttons.primary.get());
    right_header->set_second_right_action(buttons.secondary.get());

    // The two callbacks are made together from both panes and the box, so the panes and the box
    // must exist by now. Each pane then gets its own handler.
    auto [on_left, on_right] = generate_selection_callbacks(*left, *right, *box, is_staged);
    left->assign_handler(new line_selection_handler(std::move(on_left)));
    right->assign_handler(new line_selection_handler(std::move(on_right)));
    SP<synchronised_scroll_handler> panes(new synchronised_scroll_handler);
    panes->add_pane(left.get());
    panes->add_pane(right.get());
    // The left pane is the one focused within the pair. The links outward to the area and the box
    // follow as in the inline version, one level deeper.
    focus(*left, panes.get());
    SP<scroll_area_control> area(new scroll_area_control(panes.get(), panes.get()));
    area->set_class("diff scroll_area_control");
    focus(*panes, area.get());
    box->set_body(area.get());
    focus(*area, box.get());
    // All three get the same actions object, so a command works on the same line lists whichever
    // pane it comes from.
    box->set_actions(actions);
    left->set_hunk_actions(actions);
    right->set_hunk_actions(actions);
    setup_dragging(*box, context, *diff, hunk_index, right_view.get());
    return box;
}
