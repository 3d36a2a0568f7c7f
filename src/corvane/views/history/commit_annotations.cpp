// Ref badges: sorting and grouping the refs of a commit, measuring the badges and condensing the
// groups that do not fit.
#include "corvane/views/history/commit_annotations.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/text/substring.h"
#include "platform/pixel_snap.h"
#include "ui/builders/containers/sizing_containers.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/registry/property_kinds.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/widgets/labels/label_with_border_control.h"

namespace {

// Turns the refs of one commit into a line of badges that adapts to the width it gets. The builder
// sorts the refs, pairs remotes with local branches and hands the result to the control as
// entries. The control measures throwaway badges once in fill_cache, and choose_shape then spends
// a given width on stash, tags and entries in that order. Both measure and on_layout go through
// choose_shape, so the size reported and the badges shown follow the same rules. Changed refs,
// theme or scale drop the cached widths, and the next measure or layout that needs them fills them
// again.
property_table make_annotation_properties() {
    property_table table;
    register_property<commit_annotations_control, uint32_t>(
        table, "num_unique_columns",
        [](const commit_annotations_control& c) { return c.num_unique_columns(); },
        [](commit_annotations_control& c, uint32_t v) { c.set_num_unique_columns(v); }, 8u);
    return table;
}

// Binding this reference builds the class record during static initialization, before a first
// control asks for it.
[[maybe_unused]] const control_class_info& commit_annotations_startup_record =
    commit_annotations_control::class_record();

// A plain counter shared by the instances; it needs no atomic because the controls live on the
// main thread.
uint64_t sample_count = 0;

// An available length of 0 or less stands for no limit.
constexpr double unlimited = 1000000;
// Widths are added and subtracted in different orders, so a group that fits exactly could miss by
// a rounding error. This slack keeps it from being condensed for that.
constexpr double tolerance = 1e-10;

// Names that differ only in case compare as equal here, so the sorts using it must be stable to
// give a repeatable order.
bool less_nocase(const std::string& a, const std::string& b) {
    return substring(a).compare_nocase(substring(b)) < 0;
}

SP<control> bordered_label(const char* class_text, const std::string& text) {
    SP<label_with_border_control> label(new label_with_border_control);
    label->set_class(class_text);
    label->set_text(text);
    return label;
}

// A box of the given class holding an optional icon and a label in a row.
SP<control> icon_box(const char* box_class, const char* icon_class, const char* label_class,
                     const std::string& text, std::string tool_tip) {
    SP<themed_container_with_border_control> box(new themed_container_with_border_control);
    box->set_class(box_class);
    box->set_tool_tip(std::move(tool_tip));
    SP<linear_container_control> row(new linear_container_control(linear_container_control::row));
    row->set_class("annotation_with_icon_row");
    // The label lands at index 1 behind an icon and at index 0 without one.
    int32_t index = 0;
    if (icon_class) {
        SP<themed_control> icon(new themed_control);
        icon->set_class(icon_class);
        row->insert_child(icon.get(), index++);
    }
    SP<label_control> label(new label_control(text));
    label->set_class(label_class);
    row->insert_child(label.get(), index);
    box->add_child(row.get());
    return box;
}

std::string joined_lines(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& n : names) {
        if (!text.empty())
            text += '\n';
        text += n;
    }
    return text;
}

// Widths joined by the spacing, zero widths left out.
double joined_width(const std::vector<double>& widths, double spacing) {
    double total = 0;
    bool any = false;
    for (double w : widths) {
        // A missing part takes no gap either: 30, 0 and 20 with a spacing of 4 give 54, not 58.
        if (w == 0)
            continue;
        total += (any ? spacing : 0) + w;
        any = true;
    }
    return total;
}

} // namespace

commit_annotations_builder::commit_annotations_builder(std::vector<annotation_branch> branches,
                                                       std::vector<std::string> remotes,
                                                       std::vector<std::string> tags, bool stash,
                                                       int32_t column)
    : branches_(std::move(branches)), remotes_(std::move(remotes)), tags_(std::move(tags)), stash_(stash),
      column_(column) {
    // The order matters beyond looks: the first entry gets a bordered badge, and set_entries
    // compares entries by position. Names equal but for case keep the order the caller gave.
    std::stable_sort(branches_.begin(), branches_.end(),
                     [](const annotation_branch& a, const annotation_branch& b) {
                         if (a.is_head != b.is_head)
                             return a.is_head;
                         return less_nocase(a.name, b.name);
                     });
    // This order carries over to the remotes listed beside a branch and to the remote-only
    // entries. Tags keep the order they came in.
    std::stable_sort(remotes_.begin(), remotes_.end(), less_nocase);
}

// A new control is filled through update, so creation and reuse cannot drift apart.
SP<control> commit_annotations_builder::make() {
    SP<commit_annotations_control> c(new commit_annotations_control);
    update(*c);
    return c;
}

// The unchecked static_cast in update relies on this test; a null control is refused as well.
bool commit_annotations_builder::accepts(control* existing) {
    return dynamic_cast<commit_annotations_control*>(existing) != nullptr;
}

void commit_annotations_builder::update(control& existing) {
    auto& c = static_cast<commit_annotations_control&>(existing);
    c.set_column(column_);
    c.set_stash_and_tags(stash_, tags_);
    // Only skips when the control shows no entries either. If it still holds some, the empty list
    // must go through to clear them.
    if (branches_.empty() && remotes_.empty() && c.entries().empty())
        return;
    std::vector<commit_annotations_control::entry> entries;
    entries.reserve(branches_.size() + remotes_.size());
    // A name met twice maps to its later entry.
    std::unordered_map<std::string, size_t> by_name;
    for (const annotation_branch& b : branches_) {
        by_name[b.name] = entries.size();
        entries.push_back({b.name, {}, b.is_head});
    }
    for (const std::string& remote : remotes_) {
        // Splits at the first slash only, so "origin/feature/x" looks for a local branch
        // "feature/x". The lookup respects case, unlike the sorting.
        const size_t slash = remote.find('/');
        if (slash != std::string::npos) {
            const auto found = by_name.find(remote.substr(slash + 1));
            if (found != by_name.end()) {
                entries[found->second].remotes.push_back(remote);
                continue;
            }
        }
        // A remote without a slash or a local namesake gets its own group. The empty name marks
        // it, and fill_cache and on_layout then read remotes.front() unchecked, so such an entry
        // must carry a remote.
        entries.push_back({std::string(), {remote}, false});
    }
    c.set_entries(std::move(entries));
}

commit_annotations_control::commit_annotations_control() {
    set_class("commit_annotations");
}

const control_class_info& commit_annotations_control::class_record() {
    // Built on the first call and kept for the process. The parent's record is an argument, so it
    // exists before this one.
    static const control_class_info record = make_class_record(
        "commit_annotations_control", make_annotation_properties(), &line_container_control::class_record());
    return record;
}

const control_class_info& commit_annotations_control::get_class_record() const {
    return class_record();
}

uint64_t commit_annotations_control::sample_measures() {
    return sample_count;
}

void commit_annotations_control::set_column(int32_t column) {
    column_ = column;
    // The remainder is taken unsigned, as the graph takes its node colour.
    const uint64_t bit = theme_attribute::column_1 << (uint32_t(column) % num_unique_columns_);
    if ((attributes() & theme_attribute::column_mask) == bit)
        return;
    // The new bit is left out of the removal, so the control does not lose and regain it when it
    // is already set.
    remove_attributes(theme_attribute::column_mask & ~bit, false);
    add_attributes(bit, false);
}

void commit_annotations_control::set_num_unique_columns(uint32_t count) {
    num_unique_columns_ = std::clamp<uint32_t>(count, 1, 8);
    // The same column can map to another attribute under the new count: column 5 shifts by 5 with
    // 8 unique columns but by 1 with 4.
    set_column(column_);
    invalidate();
}

// Keeps the line height, which depends on theme and scale rather than on the refs. Telling the
// parent is left to the callers.
void commit_annotations_control::forget_widths() {
    measured_ = false;
    mark_layout_dirty();
}

void commit_annotations_control::set_stash_and_tags(bool stash, const std::vector<std::string>& tags) {
    if (stash == stash_ && tags == tags_)
        return;
    stash_ = stash;
    tags_ = tags;
    forget_widths();
    if (parent())
        parent()->child_measure_changed(this);
}

void commit_annotations_control::set_entries(std::vector<entry> entries) {
    // Compares with same_refs because incoming entries do not carry the measured widths yet;
    // comparing those too would make equal refs look changed.
    const bool same = entries.size() == entries_.size() &&
                      std::equal(entries.begin(), entries.end(), entries_.begin(),
                                 [](const entry& a, const entry& b) { return a.same_refs(b); });
    if (same)
        return;
    entries_ = std::move(entries);
    forget_widths();
    if (parent())
        parent()->child_measure_changed(this);
}

// Which badge changed does not matter: one width can alter the choice for the groups after it, so
// the whole line is measured again.
void commit_annotations_control::child_measure_changed(control*) {
    forget_widths();
    if (parent())
        parent()->child_measure_changed(this);
}

void commit_annotations_control::on_theme_changed() {
    height_known_ = false;
    forget_widths();
}

void commit_annotations_control::on_scale_changed() {
    // Widths and height are rounded to device pixels, so neither survives a new scale.
    height_known_ = false;
    forget_widths();
    if (parent())
        parent()->child_measure_changed(this);
}

double commit_annotations_control::badge_width(control& badge) const {
    // A badge made only for measuring is not in the tree, so it is given the theme by hand.
    badge.set_theme(theme());
    const double s = dpi_scale();
    // Rounds up to whole device pixels so that text is not cut: 20.2 at a scale of 1.5 is 30.3
    // pixels, becomes 31 and returns as about 20.67.
    return std::ceil(badge.measure({0, 0}).preferred.x * s) / s;
}

SP<control> commit_annotations_control::branch_badge(const entry& e, bool first) const {
    // HEAD wins over first, so a HEAD branch in first place gets the head class and not the
    // bordered one.
    const char* class_text = e.is_head ? "commit_annotation branch head"
                             : first   ? "commit_annotation bordered branch"
                                       : "commit_annotation branch";
    return bordered_label(class_text, e.name);
}

SP<control> commit_annotations_control::remote_badge(const std::string& name, bool bordered) const {
    return bordered_label(bordered ? "commit_annotation bordered remote" : "commit_annotation remote", name);
}

SP<control> commit_annotations_control::tag_badge(const std::string& name) const {
    return icon_box("tag_annotation_container", nullptr, "tag_annotation", name, std::string());
}

SP<control> commit_annotations_control::tag_count_badge() const {
    // Shows only the number of tags; the tool tip keeps their names reachable, one per line.
    return icon_box("tag_annotation_container", "tag_annotation_icon", "tag_annotation",
                    std::to_string(tags_.size()), joined_lines(tags_));
}

SP<control> commit_annotations_control::condensed_remotes_badge(const entry& e) const {
    // The count covers the branch's whole remote list, since a condensed group shows none of them
    // by name.
    return icon_box("condensed_branch_annotation_container", "condensed_branch_icon",
                    "condensed_branch_annotation", "+" + std::to_string(e.remotes.size()),
                    joined_lines(e.remotes));
}

SP<control> commit_annotations_control::stash_badge() const {
    return bordered_label("stash_annotation", "stash");
}

void commit_annotations_control::fill_cache() {
    const double spacing = get_spacing();
    // The height comes from a fixed set of samples, not from the refs present, so rows with
    // different badges, or none, report the same height.
    if (!height_known_) {
        const entry empty_branch{};
        entry head{};
        head.is_head = true;
        const SP<control> samples[] = {
            branch_badge(empty_branch, true),
            branch_badge(head, false),
            remote_badge("", true),
            remote_badge("", false),
            tag_badge("a"),
            stash_badge(),
        };
        height_ = 0;
        const double s = dpi_scale();
        for (const SP<control>& sample : samples) {
            sample->set_theme(theme());
            height_ = std::max(height_, std::ceil(sample->measure({0, 0}).preferred.y * s) / s);
            ++sample_count;
        }
        height_known_ = true;
    }
    std::vector<double> condensed, full;
    for (size_t i = 0; i < entries_.size(); ++i) {
        entry& e = entries_[i];
        if (e.name.empty()) {
            // A remote-only entry has nothing to fold, so both widths are equal. The i == 0
            // argument must match the one in on_layout, or the badge measured would have another
            // class than the one shown.
            e.full_width = e.condensed_width = badge_width(*remote_badge(e.remotes.front(), i == 0));
        } else {
            const double branch = badge_width(*branch_badge(e, i == 0));
            e.full_width = branch;
            for (const std::string& r : e.remotes)
                e.full_width += spacing + badge_width(*remote_badge(r, false));
            // Without remotes there is nothing to condense and the full width serves for both.
            e.condensed_width =
                e.remotes.empty() ? e.full_width : branch + badge_width(*condensed_remotes_badge(e));
        }
        condensed.push_back(e.condensed_width);
        full.push_back(e.full_width);
    }
    condensed_tags_ = full_tags_ = 0;
    if (!tags_.empty()) {
        condensed_tags_ = badge_width(*tag_count_badge());
        std::vector<double> each;
        for (const std::string& t : tags_)
            each.push_back(badge_width(*tag_badge(t)));
        full_tags_ = joined_width(each, spacing);
    }
    stash_width_ = stash_ ? badge_width(*stash_badge()) : 0;
    // Absent tags or stash add a width of 0, which joined_width drops together with its gap.
    condensed.push_back(condensed_tags_);
    condensed.push_back(stash_width_);
    full.push_back(full_tags_);
    full.push_back(stash_width_);
    condensed_total_ = joined_width(condensed, spacing);
    full_total_ = joined_width(full, spacing);
    measured_ = true;
}

commit_annotations_control::shape commit_annotations_control::choose_shape(double a) const {
    const double spacing = get_spacing();
    shape out;
    // While remaining still equals a, nothing has been placed, and the next item takes no leading
    // gap. The exact comparison works because remaining starts as a copy of a.
    double remaining = a;
    double needed = 0;
    // needed is the width that the entries not yet placed take when condensed, gaps included. It
    // shrinks as the walk passes them.
    for (size_t i = 0; i < entries_.size(); ++i)
        needed += (i ? spacing : 0) + entries_[i].condensed_width;
    if (!entries_.empty() && (stash_ || !tags_.empty()))
        needed += spacing;
    if (stash_)
        remaining -= stash_width_;
    if (!tags_.empty()) {
        const double gap = remaining == a ? 0 : spacing;
        const double full = full_tags_ + gap;
        double used = full;
        // Tag names are spelled out only if the entries still fit condensed behind them; otherwise
        // the count badge takes their place.
        if (!(needed + full <= remaining + tolerance)) {
            out.tags_condensed = true;
            used = condensed_tags_ + gap;
        }
        remaining -= used;
    }
    for (const entry& e : entries_) {
        const double gap = remaining == a ? 0 : spacing;
        if (e.name.empty()) {
            const double f = e.full_width + gap;
            remaining -= f;
            needed -= f;
            out.condensed.push_back(false);
            continue;
        }
        const double c = e.condensed_width + gap;
        const double b = e.full_width + gap;
        // With a width of 200, a spacing of 4 and two branches of 60 condensed and 100 full,
        // needed starts at 124. The first leaves 64, and 64 + 100 fits, so it is full and 100
        // remains. The second needs 104 and is condensed.
        needed -= c;
        // A full group only while everything after it still fits condensed.
        const bool condense = needed + b > remaining + tolerance;
        // A condensed group is charged 4 scaled units on top of its cached width.
        remaining -= condense ? c + ui_scaled(4) : b;
        out.condensed.push_back(condense);
    }
    // Negative when even the condensed groups are wider than the space given.
    out.remaining = remaining;
    return out;
}

measure_result commit_annotations_control::measure(vec2 available) {
    if (!measured_)
        fill_cache();
    const rect& m = content_margin();
    const double width = available.x > 0 ? available.x : unlimited;
    const double a = width - m.x0 - m.x1;
    const shape chosen = choose_shape(a);
    measure_result r;
    r.minimum = {condensed_total_ + m.x0 + m.x1, height_ + m.y0 + m.y1};
    r.maximum = {full_total_ + m.x0 + m.x1, height_ + m.y0 + m.y1};
    // What the walk consumed, which can exceed a when the groups overflow.
    const double used = a - chosen.remaining;
    // With no badges the preferred width is 0, without margins, but the height stays that of a
    // filled line.
    r.preferred = {used > 0 ? used + m.x0 + m.x1 : 0, height_ + m.y0 + m.y1};
    return r;
}

void commit_annotations_control::on_layout() {
    // Old badges go before the early return below, so a control whose refs were cleared ends up
    // empty. A badge that no longer has this control as parent is left alone.
    for (const SP<control>& b : badges_)
        if (b->parent() == this)
            remove_child(b.get());
    badges_.clear();
    if (!stash_ && tags_.empty() && entries_.empty())
        return;
    if (!measured_)
        fill_cache();
    const rect& m = content_margin();
    // Uses the width actually assigned, so the choice may differ from the one made in measure.
    const shape chosen = choose_shape(width() - m.x0 - m.x1);
    // Badges are pushed as stash, tags, entries, the order in which choose_shape handed out the
    // width; changing one means changing the other.
    if (stash_)
        badges_.push_back(stash_badge());
    if (!tags_.empty()) {
        if (chosen.tags_condensed)
            badges_.push_back(tag_count_badge());
        else
            for (const std::string& t : tags_)
                badges_.push_back(tag_badge(t));
    }
    for (size_t i = 0; i < entries_.size(); ++i) {
        const entry& e = entries_[i];
        // chosen.condensed can be true for a branch without remotes. It has nothing to fold, so it
        // falls through to the plain badge.
        if (e.name.empty()) {
            badges_.push_back(remote_badge(e.remotes.front(), i == 0));
        } else if (chosen.condensed[i] && !e.remotes.empty()) {
            // The branch and its "+N" badge share a container, so the line places them as one
            // child.
            SP<line_container_control> group(new line_container_control);
            group->set_class("commit_annotation_container");
            group->add_child(branch_badge(e, i == 0).get());
            group->add_child(condensed_remotes_badge(e).get());
            badges_.push_back(group);
        } else {
            badges_.push_back(branch_badge(e, i == 0));
            for (const std::string& r : e.remotes)
                badges_.push_back(remote_badge(r, false));
        }
    }
    for (const SP<control>& b : badges_)
        add_child(b.get());
    // The base class lays out the children, so this must follow the adding of the new badges.
    line_container_control::on_layout();
}
