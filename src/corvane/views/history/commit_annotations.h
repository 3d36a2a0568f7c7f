// The ref badges at the right of a history row's second line: stash, tags, local branches with the
// remote branches of the same name beside them, and remote-only branches; groups that do not fit
// are condensed into a tag count or a "+N" badge.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/containers/line_container_control.h"

struct annotation_branch {
    std::string name;
    bool is_head = false;
};

class commit_annotations_control;

class commit_annotations_builder : public control_builder {
public:
    // Sorts the branches (HEAD's first, then without regard to ASCII case) and the remotes.
    commit_annotations_builder(std::vector<annotation_branch> branches, std::vector<std::string> remotes,
                               std::vector<std::string> tags, bool stash, int32_t column);

    void update(control& existing) override;

    const std::vector<annotation_branch>& branches() const { return branches_; }
    const std::vector<std::string>& remotes() const { return remotes_; }
    const std::vector<std::string>& tags() const { return tags_; }
    bool stash() const { return stash_; }

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;

private:
    std::vector<annotation_branch> branches_;
    std::vector<std::string> remotes_;
    std::vector<std::string> tags_;
    bool stash_;
    int32_t column_;
};

// Main thread. The badges are made anew at each layout from the entries.
class commit_annotations_control : public line_container_control {
public:
    // One displayed group: a local branch with its remotes, or a remote-only entry (empty name).
    struct entry {
        std::string name;
        std::vector<std::string> remotes;
        bool is_head = false;
        double condensed_width = 0;
        double full_width = 0;

        bool same_refs(const entry& other) const {
            return name == other.name && remotes == other.remotes && is_head == other.is_head;
        }
    };

    commit_annotations_control();

    // "commit_annotations_control" (parent "line_container_control", whose "spacing" it uses) with
    // "num_unique_columns".
    static const control_class_info& class_record();
    const control_class_info& get_class_record() const override;

    int32_t column() const { return column_; }
    // Gives the control column_k with k = column mod num_unique_columns + 1, and no other column.
    void set_column(int32_t column);
    uint32_t num_unique_columns() const { return num_unique_columns_; }
    // 0 stores 1, above 8 stores 8.
    void set_num_unique_columns(uint32_t count);
    // A changed flag or tag list drops the measured widths.
    void set_stash_and_tags(bool stash, const std::vector<std::string>& tags);
    // Entries that differ from the shown ones drop the measured widths and tell the parent.
    void set_entries(std::vector<entry> entries);
    const std::vector<entry>& entries() const { return entries_; }
    // The badges of the last layout, in their order.
    const std::vector<SP<control>>& badges() const { return badges_; }

    // How many sample badges were made to find the line's height, over the process: once per
    // theme and scale a control sees, not per layout.
    static uint64_t sample_measures();

    measure_result measure(vec2 available) override;
    void on_layout() override;
    void child_measure_changed(control* child) override;
    // Its children are the badges its own layout makes: nothing to do.
    void on_children_changed() override {}
    void on_theme_changed() override;
    void on_scale_changed() override;

protected:
    ~commit_annotations_control() override = default;

private:
    // What the walk over the available width decided.
    struct shape {
        bool tags_condensed = false;
        std::vector<bool> condensed;
        double remaining = 0;
    };

    void fill_cache();
    shape choose_shape(double content_width) const;
    void forget_widths();
    double badge_width(control& badge) const;
    // A badge of the control's theme, measured.
    SP<control> branch_badge(const entry& e, bool first) const;
    SP<control> remote_badge(const std::string& name, bool bordered) const;
    SP<control> tag_badge(const std::string& name) const;
    SP<control> tag_count_badge() const;
    SP<control> condensed_remotes_badge(const entry& e) const;
    SP<control> stash_badge() const;

    std::vector<SP<control>> badges_;
    bool stash_ = false;
    std::vector<std::string> tags_;
    int32_t column_ = 0;
    uint32_t num_unique_columns_ = 8;
    std::vector<entry> entries_;

    bool measured_ = false;
    double condensed_total_ = 0;
    double full_total_ = 0;
    double condensed_tags_ = 0;
    double full_tags_ = 0;
    double stash_width_ = 0;
    // The tallest empty badge: kept until the theme or the scale changes.
    bool height_known_ = false;
    double height_ = 0;
};
