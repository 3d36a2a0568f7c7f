// The merge tool's control: building the four panes, the column heads and the named regions of
// the merged text, and keeping the alignment, the conflict labels and bands in step with edits.
#include "corvane/diff/merge/merge_container.h"

#include "core/fs/path.h"
#include "corvane/diff/hunks/hunk_text.h"
#include "corvane/diff/merge/merge_label.h"
#include "corvane/diff/merge/merge_panes.h"
#include "corvane/diff/scroll/synchronised_scroll_handler.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "platform/menu/px_menu.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/controls/loading_indicator.h"
#include "ui/builders/scrolling/fluid_scroll_handler.h"
#include "ui/controls/commands/bound_command.h"
#include "ui/controls/containers/aligned_container_control.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/focus.h"
#include "ui/controls/tree/window.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/eliding_label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// "Base File", "Preferences", the syntax's own settings, "Corvane" and "Diff - Theme", a later
// layer winning; the panes show fold buttons.
SP<settings> merge_pane_settings(settings_loader* loader, const std::string& syntax_path) {
    SP<settings> values = layered_view_settings(loader, syntax_path, "Corvane.velvane-settings");
    // Set after the layers are combined, so the choice does not depend on what the settings files
    // say.
    values->set("fold_buttons", value(true));
    return values;
}

// Left shows ours and right shows theirs. The commands take_ours and take_theirs rely on the same
// pairing.
const lexed_file& pane_file(const lexed_merge& merge, merge_pane pane) {
    switch (pane) {
    case merge_pane::base:
        return merge.base;
    case merge_pane::left:
        return merge.ours;
    case merge_pane::right:
        return merge.theirs;
    case merge_pane::merged:
        return merge.merged;
    }
    return merge.merged;
}

int64_t merge_line_start(TextBuffer& buffer, int64_t line) {
    if (line >= buffer.line_count())
        return buffer.size();
    return buffer.text_point(int32_t(std::max<int64_t>(line, 0)), 0, 1);
}

// Hunk 3, for example, gets merge_hunk_3, merge_label_3 and the two scroll keys scroll_hunk_6 and
// scroll_hunk_7.
const atom* indexed_key(const char* prefix, size_t index) {
    return region_key(substring(std::string(prefix) + std::to_string(index)));
}

// Runs a command through the application's menu delegate, as a menu entry of the control's window.
void run_named_command(control& from, const char* name) {
    // The column heads' buttons come through here by command name instead of calling
    // toggle_middle. Without a delegate or a native window nothing happens.
    px_menu_delegate* delegate = px_default_menu_delegate();
    px_window_t* native = from.window() ? from.window()->native_window() : nullptr;
    if (delegate && native)
        delegate->run(name, native, nullptr, false, false);
}

// Three equal columns, each as tall as the container.
class merge_column_container final : public control {
public:
    // Only heights are gathered, and the tallest child decides them. The maximum height equals the
    // preferred one, so the row does not stretch vertically, while 1e9 leaves its width
    // practically unlimited.
    measure_result measure(vec2 available) override {
        measure_result r;
        for (control* c = first_child(); c; c = c->next_sibling()) {
            const measure_result m = c->measure(available);
            r.minimum.y = std::max(r.minimum.y, m.minimum.y);
            r.preferred.y = std::max(r.preferred.y, m.preferred.y);
        }
        r.maximum = {1e9, r.preferred.y};
        return r;
    }
    void on_layout() override {
        int n = 0;
        for (control* c = first_child(); c; c = c->next_sibling())
            ++n;
        // Falls back to 1 because the scale is used as a divisor below.
        const double scale = dpi_scale() > 0 ? dpi_scale() : 1.0;
        int i = 0;
        double left = 0;
        for (control* c = first_child(); c; c = c->next_sibling(), ++i) {
            // Inner edges are rounded to device pixels: at scale 1, three columns in a width of
            // 100 end at 33, 67 and 100. Each column starts where the last one ended, so there are
            // no gaps, and the final edge is the width itself, free of rounding error.
            const double right = i + 1 == n ? width() : std::round(width() * (i + 1) / n * scale) / scale;
            c->set_bounds({left, 0, right, height()});
            left = right;
        }
    }
};

SP<control> centred_cell(control* content) {
    SP<aligned_container_control> cell(new aligned_container_control);
    cell->set_class("file_diff_hunk_header");
    cell->set_alignment(1);
    cell->set_size_mode(int32_t(aligned_size_mode::preferred));
    cell->add_child(content);
    return cell;
}

} // namespace

merge_container_control::merge_container_control(merge_tool_arguments arguments)
    : arguments_(std::move(arguments)) {
    // The merge must not be null; merge_container_builder::make checks that. The hunks, mapping
    // and keys have to be filled before make_pane runs, since it places the merged text's regions
    // by key and hands the mapping to each scroll handler.
    const lexed_merge& merge = *arguments_.merge;
    hunks_ = merge_hunks_of(merge);
    mapping_ = merge_scroll_mapping(merge);
    // Each hunk has two scroll keys, one at its start (2 * i) and one at its end (2 * i + 1). Key
    // k marks the end of chunk k of mapping_, which is how update_mapping pairs them.
    for (size_t i = 0; i < hunks_.size(); ++i) {
        hunk_keys_.push_back(indexed_key("merge_hunk_", i));
        label_keys_.push_back(indexed_key("merge_label_", i));
        scroll_keys_.push_back(indexed_key("scroll_hunk_", 2 * i));
        scroll_keys_.push_back(indexed_key("scroll_hunk_", 2 * i + 1));
    }
    for (merge_pane pane : every_merge_pane)
        make_pane(pane);
    // Each pane is drawn over its left neighbour, so that the joins in its gutter show.
    pane_handler(merge_pane::left).set_layer(-1);
    pane_handler(merge_pane::right).set_layer(1);

    // The base pane is built like the others but not added. It waits until toggle_middle puts it
    // in the place of the merged pane at index 1.
    panes_ = new synchronised_scroll_handler;
    panes_->vertical = true;
    panes_->add_pane(&pane_handler(merge_pane::left));
    panes_->add_pane(&pane_handler(merge_pane::merged));
    panes_->add_pane(&pane_handler(merge_pane::right));
    area_ = new scroll_area_control(panes_.get(), panes_.get());
    area_->set_class("merge scroll_area_control");
    make_column_heads();
    add_child(area_.get());
    // The control is in no window yet, so the focus is recorded link by link, from the merged
    // pane's handler outwards to this control.
    focus(pane_handler(merge_pane::merged), panes_.get());
    focus(*panes_, area_.get());
    focus(*area_, this);
}

// The modified callback captures this. The buffer may be held elsewhere and outlive the control,
// so the callback has to be removed; the panes were given a reference to this control as well and
// are detached for the same reason.
merge_container_control::~merge_container_control() {
    if (views_[pane_column(merge_pane::merged)])
        pane_view(merge_pane::merged).buffer().remove_callbacks(this);
    for (merge_pane_text_control* text : texts_)
        if (text)
            text->detach();
}

// Builds one pane from the inside out: settings and syntax, view and buffer, text control, scroll
// handler. The merged pane additionally becomes editable, reports its changes and receives the
// hunk regions.
void merge_container_control::make_pane(merge_pane pane) {
    text_control_environment& environment = *arguments_.environment;
    const lexed_file& file = pane_file(*arguments_.merge, pane);
    const SP<Syntax> syntax = file.syntax ? file.syntax : environment.syntax_loader->plain_text();
    SP<settings> values = merge_pane_settings(environment.settings_files, describe_syntax(*syntax).path);
    const std::vector<lexed_token> tokens(file.tokens.begin(), file.tokens.end());
    SP<TextBufferView> view = make_hunk_view(environment, values, syntax, tokens, !file.newline_added);
    TextBuffer& buffer = view->buffer();
    buffer.syntax_locked = true;
    if (pane == merge_pane::merged) {
        buffer.read_only = false;
        buffer.set_line_ending(
            merged_line_ending(*arguments_.merge, arguments_.newline_normalisation, arguments_.eol_style));
        buffer.set_reference();
    }
    // Runs once the view exists, because detection reads the buffer. A success overrides the
    // configured values for this pane: a text indented by two spaces sets translate_tabs_to_spaces
    // to true and tab_size to 2.
    bool detect = false;
    bool use_tabs = false;
    int32_t tab_width = 0;
    if (values->get_bool("detect_indentation", detect) && detect &&
        buffer.detect_indentation(use_tabs, tab_width)) {
        values->set("translate_tabs_to_spaces", value(!use_tabs));
        values->set("tab_size", value(int64_t(tab_width)));
    }
    // Stored before the regions are placed below, since place_hunk_regions and sync_labels reach
    // the buffer through pane_view.
    views_[pane_column(pane)] = view;

    SP<merge_pane_text_control> text;
    if (pane == merge_pane::base)
        text = new merge_base_text_control(view.get(), environment.init_data(), *this, pane);
    else if (pane == merge_pane::merged)
        text = new merge_result_text_control(view.get(), environment.init_data(), *this, pane);
    else
        text = new merge_side_text_control(view.get(), environment.init_data(), *this, pane);
    text->set_class("text_area_control sheet_contents");
    texts_[pane_column(pane)] = text.get();

    if (pane == merge_pane::merged) {
        buffer.addModifiedCallback(this, [this] { merged_changed(); });
        // While the flag is set merged_changed returns at once. It would otherwise go on to update
        // scroll handlers and panes that are not built yet. The labels are therefore synchronised
        // by a direct call afterwards.
        placing_ = true;
        place_hunk_regions(hunks_, true);
        placing_ = false;
        sync_labels();
    }
    handlers_[pane_column(pane)] = new fluid_scroll_handler(*text, *text, to_fluid_chunks(mapping_),
                                                            pane_column(pane), view->line_height(), 1.0);
}

// The heads are added in the order of the panes below them: left, middle, right. The two buttons
// are kept as members because toggle_middle switches their selected state.
void merge_container_control::make_column_heads() {
    base_button_ = new button_control;
    base_button_->set_class("button_control toggle_button left");
    base_button_->set_label("Base");
    base_button_->set_on_click([this] { run_named_command(*base_button_, "show_base"); });
    merged_button_ = new button_control;
    merged_button_->set_class("button_control toggle_button right");
    merged_button_->set_label("Merged");
    merged_button_->set_on_click([this] { run_named_command(*merged_button_, "show_merged"); });
    merged_button_->set_attributes(theme_attribute::selected, true, false);

    SP<linear_container_control> buttons(new linear_container_control(linear_container_control::row));
    buttons->insert_child(base_button_.get(), 0);
    buttons->insert_child(merged_button_.get(), 1);
    buttons->set_fill_children(3);

    SP<eliding_label_control> left(new eliding_label_control(arguments_.left_caption));
    left->tool_tip = arguments_.left_tool_tip;
    SP<eliding_label_control> right(new eliding_label_control(arguments_.right_caption));
    right->tool_tip = arguments_.right_tool_tip;

    SP<merge_column_container> heads(new merge_column_container);
    heads->add_child(centred_cell(left.get()).get());
    heads->add_child(centred_cell(buttons.get()).get());
    heads->add_child(centred_cell(right.get()).get());
    area_->set_part(scroll_edge_top, heads.get());
}

merge_result_text_control& merge_container_control::merged_text_control() const {
    return static_cast<merge_result_text_control&>(pane_text_control(merge_pane::merged));
}

const atom* merge_container_control::hunk_key(size_t hunk) {
    return indexed_key("merge_hunk_", hunk);
}

// Overwrites whatever the key held, so each key has exactly one region. The regions belong to the
// selection of the merged view.
void merge_container_control::set_region(const atom* key, int64_t begin, int64_t end) {
    region_entry& entry = pane_view(merge_pane::merged).selection()->keyed_regions()[key];
    entry.regions = region_set_from_region(text_region{begin, end, -1.0});
}

void merge_container_control::place_hunk_regions(const std::vector<merge_hunk>& placed, bool with_labels) {
    TextBuffer& buffer = pane_view(merge_pane::merged).buffer();
    const size_t column = pane_column(with_labels ? merge_pane::merged : placed_side_);
    for (size_t i = 0; i < placed.size() && i < hunks_.size(); ++i) {
        const int64_t begin = merge_line_start(buffer, placed[i].start[column]);
        const int64_t end = merge_line_start(buffer, placed[i].start[column] + placed[i].count[column]);
        set_region(hunk_keys_[i], begin, end);
        set_region(scroll_keys_[2 * i], begin, begin);
        set_region(scroll_keys_[2 * i + 1], end, end);
        if (with_labels && hunks_[i].conflict)
            set_region(label_keys_[i], begin, begin);
    }
}

// Gives the hunk's present place, which moves with edits, unlike the line numbers in hunks_. On
// false, begin and end are left as they were. The ends are sorted because a region may run
// backwards.
bool merge_container_control::hunk_region(size_t hunk, int64_t& begin, int64_t& end) const {
    if (hunk >= hunk_keys_.size())
        return false;
    const keyed_region_map& keyed = pane_view(merge_pane::merged).selection()->keyed_regions();
    const auto found = keyed.find(hunk_keys_[hunk]);
    if (found == keyed.end() || found->second.regions.empty())
        return false;
    const text_region& r = found->second.regions[0];
    begin = std::min(r.a, r.b);
    end = std::max(r.a, r.b);
    return true;
}

// The label's region is the record that a conflict is still open. There is no separate flag:
// use_hunk and take_side resolve a conflict by erasing the region.
bool merge_container_control::has_label(size_t hunk) const {
    if (hunk >= label_keys_.size())
        return false;
    const keyed_region_map& keyed = pane_view(merge_pane::merged).selection()->keyed_regions();
    const auto found = keyed.find(label_keys_[hunk]);
    return found != keyed.end() && !found->second.regions.empty();
}

// The labels' regions follow undo and redo with the selection; the phantoms that draw them do not,
// so they are made to match after every change.
void merge_container_control::sync_labels() {
    TextBufferView& view = pane_view(merge_pane::merged);
    TextBuffer& buffer = view.buffer();
    const keyed_region_map& keyed = view.selection()->keyed_regions();
    for (size_t i = 0; i < hunks_.size(); ++i) {
        if (!hunks_[i].conflict)
            continue;
        const text_region shown = buffer.phantom_region(hunk_keys_[i]);
        // An a of -1 means that there is no phantom under the key. Phantoms are stored under the
        // hunk key, while the label's region has a key of its own.
        const bool has_phantom = shown.a != -1;
        const auto label = keyed.find(label_keys_[i]);
        const bool wanted = label != keyed.end() && !label->second.regions.empty();
        if (wanted && has_phantom) {
            // A phantom already in the right place is kept. One that has moved is erased and falls
            // through to be added again at the new position.
            if (shown.a == label->second.regions[0].a)
                continue;
            buffer.erase_phantoms(hunk_keys_[i]);
        } else if (!wanted) {
            if (has_phantom)
                buffer.erase_phantoms(hunk_keys_[i]);
            continue;
        }
        const int64_t at = label->second.regions[0].a;
        buffer.add_phantom(hunk_keys_[i], text_region{at, at, -1.0}, make_conflict_label(view), 0);
    }
}

// Called by the buffer on modification, and directly by use_hunk and take_side when the
// replacement left change_count as it was. The side panes are repainted too, since what they draw
// beside the merged text depends on where its hunks lie.
void merge_container_control::merged_changed() {
    if (placing_)
        return;
    sync_labels();
    update_mapping();
    update_bands();
    if (arguments_.on_status)
        arguments_.on_status(status());
    pane_text_control(merge_pane::left).invalidate();
    pane_text_control(merge_pane::right).invalidate();
    pane_text_control(merge_pane::merged).invalidate();
}

// Recomputes the merged column of the mapping from the scroll regions. Each count is the distance
// from the previous boundary: boundaries at rows 10, 13 and 20 give 10, 3 and 7. A key without a
// region is skipped and its chunk keeps the old count; so does any chunk beyond the last key.
void merge_container_control::update_mapping() {
    TextBuffer& buffer = pane_view(merge_pane::merged).buffer();
    const keyed_region_map& keyed = pane_view(merge_pane::merged).selection()->keyed_regions();
    int64_t previous = 0;
    bool changed = false;
    for (size_t k = 0; k < mapping_.size() && k < scroll_keys_.size(); ++k) {
        const auto found = keyed.find(scroll_keys_[k]);
        if (found == keyed.end() || found->second.regions.empty())
            continue;
        const int64_t row = buffer.storage().row_at(found->second.regions[0].a);
        if (row - previous != mapping_[k].counts[pane_column(merge_pane::merged)]) {
            mapping_[k].counts[pane_column(merge_pane::merged)] = row - previous;
            changed = true;
        }
        previous = row;
    }
    // Most typing stays within a line and moves no boundary, so the handlers are left alone.
    if (!changed)
        return;
    // Every handler gets the same chunks, including that of the middle pane not on show, which is
    // then in step when it is swapped in.
    const std::vector<fluid_chunk> chunks = to_fluid_chunks(mapping_);
    for (const SP<fluid_scroll_handler>& handler : handlers_)
        handler->set_chunks(chunks);
}

// Collects the extents of the conflicts that still have a label. The whole list is replaced each
// time, so a resolved conflict loses its band and an undone one regains it.
void merge_container_control::update_bands() {
    std::vector<std::pair<int64_t, int64_t>> extents;
    for (size_t i = 0; i < hunks_.size(); ++i) {
        int64_t begin = 0, end = 0;
        if (!hunks_[i].conflict || !has_label(i) || !hunk_region(i, begin, end))
            continue;
        extents.emplace_back(begin, end);
    }
    merged_text_control().set_band_extents(std::move(extents));
}

// Counted afresh from the regions on every call. With three conflicts and one used, conflicts is 3
// and resolved is 1; undoing that use brings resolved back to 0.
merge_status merge_container_control::status() const {
    merge_status s;
    s.dirty = pane_view(merge_pane::merged).buffer().is_dirty();
    for (size_t i = 0; i < hunks_.size(); ++i) {
        if (!hunks_[i].conflict)
            continue;
        ++s.conflicts;
        if (!has_label(i))
            ++s.resolved;
    }
    return s;
}

// The flag is flipped first, because middle_pane is asked for the new pane right after. The right
// pane is repainted since the neighbour that its gutter joins on to has changed.
void merge_container_control::toggle_middle() {
    show_merged_ = !show_merged_;
    panes_->replace_pane(1, &pane_handler(middle_pane()));
    base_button_->set_attributes(theme_attribute::selected, !show_merged_, false);
    merged_button_->set_attributes(theme_attribute::selected, show_merged_, false);
    focus_middle();
    pane_text_control(merge_pane::right).invalidate();
}

void merge_container_control::focus_middle() {
    merge_pane_text_control& text = pane_text_control(middle_pane());
    // Without a window the focus can only be recorded relative to this control.
    if (window())
        focus(text);
    else
        focus(text, this);
}

void merge_container_control::on_layout() {
    basic_container_control::on_layout();
    if (!navigate_on_layout_)
        return;
    // Cleared before update_layout, which could lead back here and would otherwise start the same
    // navigation again. The first jump waits for a layout because scrolling to a conflict needs
    // text positions.
    navigate_on_layout_ = false;
    update_layout();
    go_to_conflict(true, true, false);
    // The host hears the counts at once, not only after the first edit.
    if (arguments_.on_status)
        arguments_.on_status(status());
}

// The caret moves inside an edit group of its own. stop_merging comes first so that the group does
// not join the edit before it.
void merge_container_control::select_caret(int64_t position) {
    TextBufferView& view = pane_view(merge_pane::merged);
    TextBuffer& buffer = view.buffer();
    buffer.stop_merging();
    buffer.begin_edit("");
    view.selection()->regions() = region_set_from_region(text_region{position, position, -1.0});
    buffer.end_edit(&view, false, false);
}

// Moves to the nearest conflict in the given direction, resolved or not, and does not wrap round.
// With conflicts at 100 and 400 and the caret at 250, next goes to 400 and previous to 100; from
// 400, next stays at 400. Conflict positions are offsets in the merged text, so that pane is
// brought back first if the base is showing.
void merge_container_control::go_to_conflict(bool next, bool from_start, bool animate) {
    if (!show_merged_)
        toggle_middle();
    TextBufferView& view = pane_view(merge_pane::merged);
    // Lower than any offset, so that a conflict at the very start of the text also counts as
    // coming after it.
    int64_t reference = -1;
    const region_set& selection = view.selection()->regions();
    if (!from_start && !selection.empty())
        reference = std::min(selection.regions.back().a, selection.regions.back().b);
    int64_t target_begin = 0, target_end = 0;
    bool found = false;
    const auto take = [&](size_t i) {
        int64_t b = 0, e = 0;
        if (!hunks_[i].conflict || !hunk_region(i, b, e))
            return false;
        target_begin = b;
        target_end = e;
        return found = true;
    };
    if (next) {
        for (size_t i = 0; i < hunks_.size() && !found; ++i) {
            int64_t b = 0, e = 0;
            if (hunks_[i].conflict && hunk_region(i, b, e) && b > reference)
                take(i);
        }
        // Nothing lies further on, so the last conflict with a region is taken; the other
        // direction falls back to the first in the same way.
        for (size_t i = hunks_.size(); i-- > 0 && !found;)
            take(i);
    } else {
        for (size_t i = hunks_.size(); i-- > 0 && !found;) {
            int64_t b = 0, e = 0;
            if (hunks_[i].conflict && hunk_region(i, b, e) && b < reference)
                take(i);
        }
        for (size_t i = 0; i < hunks_.size() && !found; ++i)
            take(i);
    }
    if (!found)
        return;
    merge_pane_text_control& text = pane_text_control(merge_pane::merged);
    if (scroller* s = text.current_scroller()) {
        const vec2 top = view.text_to_layout(target_begin);
        const vec2 bottom = view.text_to_layout(target_end);
        // The rectangle is at least one line high, so an empty hunk can be scrolled to as well.
        s->scroll_rect_into_view({0, top.y, 1, std::max(bottom.y, top.y + view.line_height())}, 3, animate,
                                 true);
    }
    select_caret(target_begin);
    focus_middle();
}

// Replaces one hunk of the merged text with what used_hunk_text makes of the present text, the
// chosen side and the other side. The replacement, the regions, the label and the caret all change
// within one edit group.
void merge_container_control::use_hunk(merge_pane side, size_t hunk) {
    int64_t begin = 0, end = 0;
    if ((side != merge_pane::left && side != merge_pane::right) || hunk >= hunks_.size() ||
        !hunk_region(hunk, begin, end))
        return;
    TextBufferView& view = pane_view(merge_pane::merged);
    TextBuffer& buffer = view.buffer();
    const merge_hunk& h = hunks_[hunk];
    // The side panes are looked up by line number, as their text stays as loaded. The merged text
    // has been edited, so its extent comes from hunk_region instead.
    const auto lines_of = [&](merge_pane s) {
        TextBuffer& b = pane_view(s).buffer();
        const size_t column = pane_column(s);
        return b.substr(text_region{merge_line_start(b, h.start[column]),
                                    merge_line_start(b, h.start[column] + h.count[column]), -1.0});
    };
    const std::u32string merged = buffer.substr(text_region{begin, end, -1.0});
    const std::u32string used = used_hunk_text(merged, lines_of(side), lines_of(other_merge_side(side)));
    const int32_t changes = buffer.change_count;
    buffer.stop_merging();
    buffer.begin_edit("");
    text_region target{begin, end, -1.0};
    buffer.replaceCharacters(target, u32_range(used), true);
    // The replaced region can no longer be relied on to span the new text, so its extent is set
    // explicitly: 40 characters put in at 100 give 100 to 140.
    const int64_t after = begin + int64_t(used.size());
    set_region(hunk_keys_[hunk], begin, after);
    // Inside the group, so that undo brings the label back.
    view.selection()->keyed_regions().erase(label_keys_[hunk]);
    // A final newline is left behind the caret, which keeps it on the hunk's last line. With
    // "a\nb\n" placed at 100, after is 104 and the caret goes to 103. An empty text leaves it at
    // begin.
    const int64_t caret = !used.empty() && used.back() == U'\n' ? after - 1 : after;
    view.selection()->regions() = region_set_from_region(text_region{caret, caret, -1.0});
    // update_mapping reads these two boundaries to line up the panes.
    set_region(scroll_keys_[2 * hunk], begin, begin);
    set_region(scroll_keys_[2 * hunk + 1], after, after);
    buffer.end_edit(&view, false, false);
    // An unchanged count means that the text did not change, for instance when the hunk already
    // held the chosen lines. The label is gone all the same, so the update has to be run by hand.
    if (buffer.change_count == changes)
        merged_changed();
}

void merge_container_control::use_nearest_hunk(merge_pane side) {
    const region_set& selection = pane_view(merge_pane::merged).selection()->regions();
    // Works from a plain caret only; with text selected, or no selection at all, it does nothing.
    if (selection.empty() || selection.regions.back().a != selection.regions.back().b)
        return;
    const int64_t caret = selection.regions.back().a;
    size_t best = hunks_.size();
    int64_t best_distance = 0;
    for (size_t i = 0; i < hunks_.size(); ++i) {
        int64_t b = 0, e = 0;
        if (!hunk_region(i, b, e))
            continue;
        // Measured to the nearer end of the hunk. With hunks at 100 to 140 and 200 to 210 and the
        // caret at 160, the distances are 20 and 40, so the first is used. A tie goes to the
        // earlier hunk, and hunks without a conflict take part too.
        const int64_t distance = std::min(std::llabs(b - caret), std::llabs(e - caret));
        if (best == hunks_.size() || distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    if (best < hunks_.size())
        use_hunk(side, best);
}

// Replaces the entire merged text with one side and resolves every conflict at once. The labels
// are erased inside the edit group, as in use_hunk, so that undo restores them with the text.
void merge_container_control::take_side(merge_pane side) {
    if (side != merge_pane::left && side != merge_pane::right)
        return;
    TextBufferView& view = pane_view(merge_pane::merged);
    TextBuffer& buffer = view.buffer();
    const std::u32string text = pane_view(side).buffer().all_characters();
    const int32_t changes = buffer.change_count;
    buffer.stop_merging();
    buffer.begin_edit("");
    for (const atom* key : label_keys_)
        view.selection()->keyed_regions().erase(key);
    text_region all{0, buffer.size(), -1.0};
    buffer.replaceCharacters(all, u32_range(text), true);
    // The merged text is the side now: its hunks lie where the side's do.
    placed_side_ = side;
    // Replacing all the text leaves the old regions meaningless. They are rebuilt from the line
    // numbers of the side just stored in placed_side_, and without labels, since no conflict is
    // left open.
    place_hunk_regions(hunks_, false);
    buffer.end_edit(&view, false, false);
    buffer.set_reference();
    if (buffer.change_count == changes)
        merged_changed();
}

// The show commands check the present state, so repeating one changes nothing, while
// toggle_merged_vs_base always flips. Every command captures this and must not be run after the
// control is gone.
void merge_container_control::create_commands(std::vector<std::unique_ptr<command>>& list) {
    basic_container_control::create_commands(list);
    const auto add = [&](const char* name, std::function<void()> run) {
        list.push_back(std::make_unique<bound_command>(name, std::move(run)));
    };
    add("next_conflict", [this] { go_to_conflict(true, false, true); });
    add("prev_conflict", [this] { go_to_conflict(false, false, true); });
    add("save", [this] { save(true); });
    add("save_without_staging", [this] { save(false); });
    add("show_base", [this] {
        if (show_merged_)
            toggle_middle();
    });
    add("show_merged", [this] {
        if (!show_merged_)
            toggle_middle();
    });
    add("toggle_merged_vs_base", [this] { toggle_middle(); });
    add("use_left_hunk", [this] { use_nearest_hunk(merge_pane::left); });
    add("use_right_hunk", [this] { use_nearest_hunk(merge_pane::right); });
    add("focus_left", [this] {
        if (window())
            focus(pane_text_control(merge_pane::left));
    });
    add("focus_right", [this] {
        if (window())
            focus(pane_text_control(merge_pane::right));
    });
    add("focus_middle", [this] { focus_middle(); });
    add("take_theirs", [this] { take_side(merge_pane::right); });
    add("take_ours", [this] { take_side(merge_pane::left); });
}

// The constructor dereferences both the merge and the environment, so there is no control without
// them.
SP<control> merge_container_builder::make() {
    if (!arguments.merge || !arguments.environment)
        return nullptr;
    return SP<control>(new merge_container_control(arguments));
}

// The existing control, with the user's edits in it, is kept only for the same merge and the same
// save path. A change in either calls for a new control.
bool merge_container_builder::accepts(control* existing) {
    auto* tool = dynamic_cast<merge_container_control*>(existing);
    return tool && tool->arguments().merge == arguments.merge &&
           tool->arguments().save_path == arguments.save_path;
}

// Until the merge is there, a loading indicator takes the tool's place.
std::unique_ptr<control_builder> make_merge_container_builder(merge_tool_arguments arguments) {
    if (!arguments.merge)
        return loading_indicator_builder();
    return std::make_unique<merge_container_builder>(std::move(arguments));
}
