// The details tab bars over a working directory made by git and a commit's changes: the tabs in
// order with their badges, which tab is selected and which separators show, and what clicks post.
#include "corvane/views/tabs/details_tab_bar.h"

#include "corvane/browse/support/running_page.h"
#include "ostrel/diff/tree_diff.h"
#include "ui/builders/containers/scroll_lookup.h"
#include "ui/builders/controls/icon_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/scroll/scroll_area_control.h"
#include "ui/widgets/scroll/scroll_target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The children in the order they are laid out: a row or column keeps its own order, which an update
// that replaces a child does not carry over to the tree.
std::vector<control*> children_in_layout_order(control& c) {
    std::vector<control*> out;
    if (auto* linear = dynamic_cast<linear_container_control*>(&c)) {
        for (const SP<control>& child : linear->ordered_children())
            out.push_back(child.get());
        return out;
    }
    for (control* child = c.first_child(); child; child = child->next_sibling())
        out.push_back(child);
    return out;
}

// Depth first in layout order, the controls of the type.
template <class T>
void collect_in_layout_order(control& c, std::vector<T*>& out) {
    if (auto* found = dynamic_cast<T*>(&c))
        out.push_back(found);
    for (control* child : children_in_layout_order(c))
        collect_in_layout_order(*child, out);
}

template <class T>
std::vector<T*> controls_in_layout_order(control& c) {
    std::vector<T*> out;
    for (control* child : children_in_layout_order(c))
        collect_in_layout_order(*child, out);
    return out;
}

// Depth first, the controls of the class.
void find_by_class(control& c, const std::string& name, std::vector<control*>& out) {
    if (c.class_text() && name == c.class_text())
        out.push_back(&c);
    for (control* child : children_in_layout_order(c))
        find_by_class(*child, name, out);
}

std::vector<control*> by_class(control& c, const std::string& name) {
    std::vector<control*> out;
    find_by_class(c, name, out);
    return out;
}

// A tab as "title [badge tips] flags class": S selected, L left of it, R right of it.
std::string describe_tab(button_control& tab) {
    std::string out;
    const std::vector<label_control*> labels = controls_in_layout_order<label_control>(tab);
    out += labels.empty() ? std::string() : labels.back()->text();
    std::string tips;
    for (label_control* label : labels)
        if (label != labels.back() && !label->tool_tip().empty())
            tips += (tips.empty() ? "" : ",") + label->text() + ":" + label->tool_tip();
    for (icon_control* icon : controls_in_layout_order<icon_control>(tab))
        tips += (tips.empty() ? "" : ",") + std::string(icon->class_text()) + ":" + icon->tool_tip;
    if (!tips.empty())
        out += " [" + tips + "]";
    const uint64_t a = tab.attributes();
    std::string flags;
    if (a & theme_attribute::selected)
        flags += "S";
    if (a & theme_attribute::left_of_selected)
        flags += "L";
    if (a & theme_attribute::right_of_selected)
        flags += "R";
    if (!flags.empty())
        out += " " + flags;
    out += std::string(" (") + tab.class_text() + ")";
    return out;
}

struct bar_parts {
    std::vector<std::string> tabs;
    std::string separators; // one character per separator: '|' shown, '.' hidden
    std::vector<button_control*> buttons;
};

bar_parts parts_of(control& bar) {
    bar_parts out;
    for (button_control* tab : controls_in_layout_order<button_control>(bar)) {
        // Only the tabs: a scroll bar's puck is a button too.
        if (!tab->class_text() || std::string(tab->class_text()).rfind("tab", 0) != 0)
            continue;
        out.tabs.push_back(describe_tab(*tab));
        out.buttons.push_back(tab);
    }
    for (control* separator : by_class(bar, "tab_separator"))
        out.separators += separator->visible() ? '|' : '.';
    return out;
}

// Committed a, b, c and d; then a modified, b deleted from the work tree, c renamed to
// dir/renamed.txt and d removed in the index, and three untracked files.
struct working_changes : browse_test::running_page {
    working_changes() {
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            repo.write(name, std::string(name) + " holds enough text to be found again when renamed\n");
        repo.commit_all("files");
        repo.write("a.txt", "changed\n");
        std::remove((repo / "b.txt").c_str());
        std::filesystem::create_directories(repo / "dir");
        repo.git({"mv", "c.txt", "dir/renamed.txt"});
        repo.git({"rm", "-q", "d.txt"});
        for (const char* name : {"u1", "u2", "u3"})
            repo.write(name, "new\n");
        rescan();
    }
};

class details_tab_bar_test : public ::testing::Test {
protected:
    std::vector<browse_page_message> posted;
    browse_page_post post = [this](browse_page_message&& m) { posted.push_back(std::move(m)); };
};

TEST_F(details_tab_bar_test, commit_dialog_tabs_in_order_with_their_badges) {
    working_changes r;
    ASSERT_EQ(r.page.untracked_files.size(), 3u);
    const SP<control> bar = render_commit_dialog_tabs(r.page, r.page.details_view, nullptr, post)->create();
    const bar_parts parts = parts_of(*bar);
    const std::vector<std::string> expected = {
        "Summary S (tab)",
        "a.txt [M:Modified] R (tab)",
        "b.txt [M:Modified - Deleted,icon_deleted:Deleted] (tab)",
        "Untracked Files (3) [U:Untracked] (tab)",
        "d.txt [S:Staged,icon_deleted:Deleted] (tab)",
        "renamed.txt [S:Staged] (tab end)",
    };
    EXPECT_EQ(parts.tabs, expected);
    EXPECT_EQ(parts.separators, ".||||");
    // The staged rename is named by its new path; the split badges carry their halves' classes.
    EXPECT_EQ(parts.buttons[5]->tool_tip, "dir/renamed.txt");
    EXPECT_EQ(parts.buttons[3]->tool_tip, "");
    EXPECT_EQ(by_class(*bar, "file_badge_split_container").size(), 2u);
    EXPECT_EQ(by_class(*bar, "file_badge right_badge staged_badge").size(), 1u);
    EXPECT_EQ(by_class(*bar, "file_badge left_badge modified_badge").size(), 1u);

    // Each tab selects its (section, index); the untracked tab stands for all of them.
    const std::vector<file_selection_target> targets = {{section_none, -1},    {section_modified, 0},
                                                        {section_modified, 1}, {section_untracked, -1},
                                                        {section_staged, 0},   {section_staged, 1}};
    ASSERT_EQ(parts.buttons.size(), targets.size());
    for (size_t i = 0; i < parts.buttons.size(); ++i) {
        posted.clear();
        parts.buttons[i]->click();
        ASSERT_EQ(posted.size(), 1u);
        const auto* selected = std::get_if<browse_messages::set_details_view>(&posted[0].payload);
        ASSERT_TRUE(selected);
        EXPECT_EQ(selected->target, targets[i]) << parts.tabs[i];
    }
}

TEST_F(details_tab_bar_test, the_selected_file_marks_its_tab_and_hides_its_separators) {
    working_changes r;
    const struct {
        file_selection_target selected;
        std::string flags; // per tab, '-' for none
        std::string separators;
    } cases[] = {
        {{section_none, -1}, "S R - - - -", ".||||"},
        {{section_modified, 0}, "L S R - - -", "..|||"},
        {{section_untracked, -1}, "- - L S R -", "||..|"},
        {{section_staged, 1}, "- - - - L S", "||||."},
        // Nothing matches: no tab is selected and every separator shows.
        {{section_staged, 7}, "- - - - - -", "|||||"},
    };
    for (const auto& c : cases) {
        r.page.details_view = c.selected;
        const SP<control> bar =
            render_commit_dialog_tabs(r.page, r.page.details_view, nullptr, post)->create();
        const bar_parts parts = parts_of(*bar);
        std::string flags;
        for (button_control* tab : parts.buttons) {
            const uint64_t a = tab->attributes();
            std::string f;
            if (a & theme_attribute::selected)
                f += "S";
            if (a & theme_attribute::left_of_selected)
                f += "L";
            if (a & theme_attribute::right_of_selected)
                f += "R";
            flags += (flags.empty() ? "" : " ") + (f.empty() ? std::string("-") : f);
        }
        EXPECT_EQ(flags, c.flags) << c.selected.section << "," << c.selected.index;
        EXPECT_EQ(parts.separators, c.separators) << c.selected.section << "," << c.selected.index;
    }
}

TEST_F(details_tab_bar_test, a_clean_working_directory_has_the_summary_alone) {
    browse_test::running_page r;
    const SP<control> bar = render_commit_dialog_tabs(r.page, r.page.details_view, nullptr, post)->create();
    const bar_parts parts = parts_of(*bar);
    EXPECT_EQ(parts.tabs, std::vector<std::string>{"Summary S (tab)"});
    EXPECT_EQ(parts.separators, ".");
}

TEST_F(details_tab_bar_test, commit_details_tabs_name_each_changed_file) {
    browse_page page;
    std::vector<ostrel::diff_summary_entry> entries(3);
    entries[0].old_path = "gone/old.txt"; // deleted: no new path
    entries[1].old_path = "src/a.c";
    entries[1].new_path = "src/moved/b.c"; // renamed
    entries[2].new_path = "top.txt";
    page.details_view = {section_commit_changes, 1};
    const SP<control> bar = render_commit_details_tabs(page, &entries, post)->create();
    const bar_parts parts = parts_of(*bar);
    EXPECT_EQ(parts.tabs, (std::vector<std::string>{"Summary (tab)", "old.txt L (tab)", "b.c S (tab)",
                                                    "top.txt R (tab end)"}));
    EXPECT_EQ(parts.buttons[1]->tool_tip, "gone/old.txt");
    EXPECT_EQ(parts.buttons[2]->tool_tip, "src/moved/b.c");
    posted.clear();
    parts.buttons[3]->click();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::get<browse_messages::set_details_view>(posted[0].payload).target,
              (file_selection_target{section_commit_changes, 2}));

    // Without entries only the Summary tab shows, selected with the summary.
    page.details_view = {section_none, -1};
    const SP<control> empty = render_commit_details_tabs(page, nullptr, post)->create();
    EXPECT_EQ(parts_of(*empty).tabs, std::vector<std::string>{"Summary S (tab)"});
}

// A name from outside shows its control characters instead of obeying them: an override does not
// reorder the title, an escape is no box and a line feed does not break the tab in two.
TEST_F(details_tab_bar_test, file_tabs_show_control_characters_in_names_inertly) {
    browse_page page;
    std::vector<ostrel::diff_summary_entry> entries(3);
    entries[0].new_path = "docs/invoice\xE2\x80\xAEtxt.exe";
    entries[1].new_path = "esc\x1b[0m.txt";
    entries[2].new_path = "line\nfeed/two\nlines.txt";
    page.details_view = {section_commit_changes, 0};
    const SP<control> bar = render_commit_details_tabs(page, &entries, post)->create();
    const bar_parts parts = parts_of(*bar);
    EXPECT_EQ(parts.tabs,
              (std::vector<std::string>{"Summary L (tab)", "invoice<0x202e>txt.exe S (tab)",
                                        "esc<0x1b>[0m.txt R (tab)", "two<0x0a>lines.txt (tab end)"}));
    EXPECT_EQ(parts.buttons[1]->tool_tip, "docs/invoice<0x202e>txt.exe");
    EXPECT_EQ(parts.buttons[3]->tool_tip, "line<0x0a>feed/two<0x0a>lines.txt");
}

// A page with modified and staged files and no repository behind it, as a render sees it.
struct listed_files {
    browse_page page;

    void set(const std::vector<std::string>& modified, const std::vector<std::string>& staged,
             const std::string& deleted = {}) {
        page.modified_files.clear();
        for (const std::string& path : modified) {
            ostrel::working_diff_entry file;
            file.path = path;
            file.old_id.bytes[0] = 1;
            file.exists = path != deleted;
            page.modified_files.push_back(std::move(file));
        }
        page.staged_files.clear();
        for (const std::string& path : staged) {
            ostrel::diff_summary_entry file;
            file.new_path = path;
            file.new_id.bytes[0] = 2;
            page.staged_files.push_back(std::move(file));
        }
        browse_page_changes changes;
        page.table_of_contents.set_modified_files(page.modified_files, changes, row_animation::none);
        page.table_of_contents.set_staged_files(page.staged_files, changes, row_animation::none);
    }
};

// A page listing the files with nothing selected; kept alive for the controls made from it.
const browse_page& listed(const std::vector<std::string>& modified, const std::vector<std::string>& staged) {
    static listed_files files;
    files.set(modified, staged);
    files.page.details_view = {section_none, -1};
    return files.page;
}

// What a click on each tab posts.
std::vector<file_selection_target> click_targets(const bar_parts& parts,
                                                 std::vector<browse_page_message>& posted) {
    std::vector<file_selection_target> out;
    for (button_control* tab : parts.buttons) {
        posted.clear();
        tab->click();
        const auto* selected =
            posted.size() == 1 ? std::get_if<browse_messages::set_details_view>(&posted[0].payload) : nullptr;
        out.push_back(selected ? selected->target : file_selection_target{static_cast<file_section>(-9), -9});
    }
    return out;
}

// An updated bar against a fresh render of the same page: tabs, separators, tool tips and clicks.
void expect_same_bar(const bar_parts& updated, const bar_parts& made,
                     std::vector<browse_page_message>& posted, const std::string& what) {
    EXPECT_EQ(updated.tabs, made.tabs) << what;
    EXPECT_EQ(updated.separators, made.separators) << what;
    std::vector<std::string> updated_tips, made_tips;
    for (button_control* tab : updated.buttons)
        updated_tips.push_back(tab->tool_tip);
    for (button_control* tab : made.buttons)
        made_tips.push_back(tab->tool_tip);
    EXPECT_EQ(updated_tips, made_tips) << what;
    EXPECT_EQ(click_targets(updated, posted), click_targets(made, posted)) << what;
}

TEST_F(details_tab_bar_test, an_update_leaves_the_bar_as_a_fresh_render_would) {
    listed_files files;
    files.set({"src/a.c", "src/b.c", "src/c.c", "src/d.c"}, {"x.txt", "y.txt"});
    files.page.details_view = {section_none, -1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();

    const struct {
        const char* what;
        std::function<void(listed_files&)> change;
    } steps[] = {
        {"a file selected",
         [](listed_files& f) {
             f.page.details_view = {section_modified, 2};
         }},
        {"the selection moves on",
         [](listed_files& f) {
             f.page.details_view = {section_modified, 3};
         }},
        {"a file deleted from the work tree",
         [](listed_files& f) {
             f.set({"src/a.c", "src/b.c", "src/c.c", "src/d.c"}, {"x.txt", "y.txt"}, "src/b.c");
         }},
        {"a file added in the middle",
         [](listed_files& f) {
             f.set({"src/a.c", "src/ab.c", "src/b.c", "src/c.c", "src/d.c"}, {"x.txt", "y.txt"});
         }},
        {"files removed, the selected one among them",
         [](listed_files& f) { f.set({"src/a.c"}, {"y.txt"}); }},
        {"the staged file selected",
         [](listed_files& f) {
             f.page.details_view = {section_staged, 0};
         }},
        {"no files left", [](listed_files& f) { f.set({}, {}); }},
        {"files again, the summary selected",
         [](listed_files& f) {
             f.set({"one.c", "two.c"}, {"three.c"});
             f.page.details_view = {section_none, -1};
         }},
    };
    for (const auto& step : steps) {
        const std::vector<button_control*> buttons_before = parts_of(*bar).buttons;
        const size_t files_before = files.page.modified_files.size() + files.page.staged_files.size();
        step.change(files);
        std::unique_ptr<control_builder> again =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post);
        ASSERT_TRUE(again->can_update(bar.get())) << step.what;
        again->update(*bar);
        const SP<control> fresh =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
        const bar_parts updated = parts_of(*bar);
        expect_same_bar(updated, parts_of(*fresh), posted, step.what);
        // The tabs stay the same controls (keeping focus and the strip's scroll) while their number does.
        if (files.page.modified_files.size() + files.page.staged_files.size() == files_before)
            EXPECT_EQ(updated.buttons, buttons_before) << step.what;
    }
}

// The file tabs of a bar by the section their click selects and their file (the tool tip).
std::map<std::pair<int32_t, std::string>, button_control*>
file_tabs(const bar_parts& parts, std::vector<browse_page_message>& posted) {
    const std::vector<file_selection_target> targets = click_targets(parts, posted);
    std::map<std::pair<int32_t, std::string>, button_control*> out;
    for (size_t i = 0; i < parts.buttons.size(); ++i)
        if (targets[i].section != 0)
            out[{targets[i].section, parts.buttons[i]->tool_tip}] = parts.buttons[i];
    return out;
}

// Brings bar up to date with render's builder and checks it against a fresh render; every file that
// had a tab before and has one still (in the same section) keeps its tab control. Answers how many did.
size_t update_and_count_kept_tabs(control& bar,
                                  const std::function<std::unique_ptr<control_builder>()>& render,
                                  std::vector<browse_page_message>& posted, const std::string& what) {
    const auto before = file_tabs(parts_of(bar), posted);
    std::unique_ptr<control_builder> again = render();
    EXPECT_TRUE(again->can_update(&bar)) << what;
    again->update(bar);
    const bar_parts updated = parts_of(bar);
    expect_same_bar(updated, parts_of(*render()->create()), posted, what);
    size_t kept = 0;
    for (const auto& [file, tab] : file_tabs(updated, posted)) {
        const auto found = before.find(file);
        if (found == before.end())
            continue;
        EXPECT_EQ(tab, found->second) << what << ": " << file.second;
        ++kept;
    }
    return kept;
}

// File tabs named file0.c … that count the looks read and say a revision.
class counted_tab_list final : public file_tab_list {
public:
    counted_tab_list(const std::vector<std::string>& paths, uint64_t revision, size_t& reads)
        : paths_(paths), revision_(revision), reads_(reads) {}
    size_t size() const override { return paths_.size(); }
    file_tab_view at(size_t k) const override {
        ++reads_;
        return {tab_mode::commit_file,
                static_cast<int32_t>(k),
                paths_[k],
                {},
                false,
                file_tab_badge::none,
                nullptr};
    }
    uint64_t revision() const override { return revision_; }

private:
    const std::vector<std::string>& paths_;
    uint64_t revision_;
    size_t& reads_;
};

TEST_F(details_tab_bar_test, a_render_reads_the_looks_again_only_when_the_list_may_have_changed) {
    std::vector<std::string> paths;
    for (int i = 0; i < 500; ++i)
        paths.push_back("file" + std::to_string(i) + ".c");
    size_t reads = 0;
    const auto render = [&](uint64_t revision, int32_t selected) {
        return render_details_tab_bar(std::make_unique<tab_builder>("Summary", [] {}),
                                      std::make_unique<counted_tab_list>(paths, revision, reads), selected,
                                      nullptr, post);
    };
    const SP<control> bar = render(7, -1)->create();
    const struct {
        const char* what;
        uint64_t revision;
        int32_t selected;
        bool reads_all;
    } steps[] = {
        {"the same revision", 7, -1, false},       {"the same revision, a far file selected", 7, 400, false},
        {"a list that cannot tell", 0, 400, true}, {"the same list that cannot tell, again", 0, 400, true},
        {"a new revision", 8, 400, true},          {"that revision again", 8, 400, false},
    };
    for (const auto& step : steps) {
        reads = 0;
        std::unique_ptr<control_builder> again = render(step.revision, step.selected);
        ASSERT_TRUE(again->can_update(bar.get())) << step.what;
        again->update(*bar);
        EXPECT_EQ(reads >= paths.size(), step.reads_all) << step.what << ": " << reads << " reads";
        reads = 0;
        expect_same_bar(parts_of(*bar), parts_of(*render(step.revision, step.selected)->create()), posted,
                        step.what);
    }
    // A name changed under a new revision shows.
    paths[400] = "renamed.c";
    render(9, 400)->update(*bar);
    const std::vector<std::string> tabs = parts_of(*bar).tabs;
    EXPECT_NE(std::find(tabs.begin(), tabs.end(), "renamed.c S (tab)"), tabs.end());
}

TEST_F(details_tab_bar_test, a_file_whose_tab_moves_keeps_its_tab) {
    listed_files files;
    files.set({"src/b.c", "src/c.c", "src/d.c"}, {"src/c.c", "y.txt"});
    files.page.details_view = {section_modified, 1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    const struct {
        const char* what;
        std::vector<std::string> modified;
        std::vector<std::string> staged;
        size_t kept; // files whose tab was there before
    } steps[] = {
        {"a file added in front", {"src/a.c", "src/b.c", "src/c.c", "src/d.c"}, {"src/c.c", "y.txt"}, 5},
        {"a file removed in the middle", {"src/a.c", "src/c.c", "src/d.c"}, {"src/c.c", "y.txt"}, 5},
        {"files added and removed at once", {"src/0.c", "src/c.c", "src/e.c"}, {"a.txt", "y.txt"}, 2},
        // The staged file is another tab of the same file.
        {"a modified file staged", {"src/0.c", "src/c.c"}, {"a.txt", "src/e.c", "y.txt"}, 4},
        {"every file replaced", {"z.c"}, {"w.c"}, 0},
    };
    for (const auto& step : steps) {
        const auto render = [&] {
            files.set(step.modified, step.staged);
            return render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post);
        };
        EXPECT_EQ(update_and_count_kept_tabs(*bar, render, posted, step.what), step.kept) << step.what;
    }
}

TEST_F(details_tab_bar_test, reordered_commit_files_keep_their_tabs) {
    browse_page page;
    page.details_view = {section_commit_changes, 1};
    const auto entries_of = [](const std::vector<std::string>& paths) {
        std::vector<ostrel::diff_summary_entry> entries(paths.size());
        for (size_t i = 0; i < paths.size(); ++i)
            entries[i].new_path = paths[i];
        return entries;
    };
    std::vector<ostrel::diff_summary_entry> entries = entries_of({"a.c", "b.c", "c.c", "d.c"});
    const SP<control> bar = render_commit_details_tabs(page, &entries, post)->create();
    const struct {
        const char* what;
        std::vector<std::string> paths;
        size_t kept;
    } steps[] = {
        {"reversed", {"d.c", "c.c", "b.c", "a.c"}, 4},
        {"one moved to the front", {"b.c", "d.c", "c.c", "a.c"}, 4},
        {"one added, one removed, the rest swapped", {"c.c", "e.c", "d.c", "b.c"}, 3},
        {"none left", {}, 0},
        {"files again", {"a.c", "b.c"}, 0},
    };
    for (const auto& step : steps) {
        const auto render = [&] {
            entries = entries_of(step.paths);
            return render_commit_details_tabs(page, &entries, post);
        };
        EXPECT_EQ(update_and_count_kept_tabs(*bar, render, posted, step.what), step.kept) << step.what;
    }
}

// The selected file's tab is the same control after every render that keeps the file, wherever the
// file moved and whatever moved round it: it keeps its focus and shows itself selected.
TEST_F(details_tab_bar_test, the_selected_tab_keeps_its_control_and_focus_across_renders) {
    listed_files files;
    files.set({"src/b.c", "src/c.c", "src/d.c"}, {"y.txt"});
    files.page.details_view = {section_modified, 1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    const auto tab_of_c = [&] {
        const auto tabs = file_tabs(parts_of(*bar), posted);
        const auto found = tabs.find({2, "src/c.c"});
        return found == tabs.end() ? nullptr : found->second;
    };
    button_control* const selected = tab_of_c();
    ASSERT_NE(selected, nullptr);
    focus(*selected, bar.get());
    const auto focused_leaf = [&] {
        control* at = bar.get();
        while (at->focused_child())
            at = at->focused_child();
        return at;
    };
    ASSERT_EQ(focused_leaf(), selected);

    const struct {
        const char* what;
        std::vector<std::string> modified;
        int32_t index; // of src/c.c among the modified files
    } steps[] = {
        {"the same files", {"src/b.c", "src/c.c", "src/d.c"}, 1},
        {"a file added in front", {"src/a.c", "src/b.c", "src/c.c", "src/d.c"}, 2},
        {"the files before removed", {"src/c.c", "src/d.c"}, 0},
        {"the order reversed around it", {"src/e.c", "src/d.c", "src/c.c", "src/b.c", "src/a.c"}, 2},
        {"files added after", {"src/e.c", "src/d.c", "src/c.c", "src/f.c", "src/g.c"}, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        files.set(step.modified, {"y.txt"});
        files.page.details_view = {section_modified, step.index};
        std::unique_ptr<control_builder> again =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post);
        ASSERT_TRUE(again->can_update(bar.get()));
        again->update(*bar);
        EXPECT_EQ(tab_of_c(), selected);
        EXPECT_NE(selected->attributes() & theme_attribute::selected, 0u) << describe_tab(*selected);
        EXPECT_EQ(focused_leaf(), selected);
        expect_same_bar(
            parts_of(*bar),
            parts_of(
                *render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create()),
            posted, step.what);
    }
}

// src/file<first>.c, src/file<first + 1>.c, ...: count paths.
std::vector<std::string> numbered_paths(size_t count, size_t first) {
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i)
        paths.push_back("src/file" + std::to_string(first + i) + ".c");
    return paths;
}

// A working directory of thousands of files: the bar makes the tabs a screen shows first, the
// next ones as the strip scrolls towards them or one of them is selected, and an update after every
// file moved to another section replaces only the tabs that were made.
TEST_F(details_tab_bar_test, a_bar_over_many_files_makes_its_tabs_as_they_come_into_view) {
    constexpr size_t file_count = 3000;
    const std::vector<std::string> paths = numbered_paths(file_count, 10000);
    listed_files files;
    files.set(paths, {});
    files.page.details_view = {section_none, -1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    auto file_tab_count = [&] { return parts_of(*bar).buttons.size() - 1; };
    // The strip's room for the tabs not made is its last child, as wide as they would be.
    std::vector<control*> strips = by_class(*bar, "file_tabs_container");
    ASSERT_EQ(strips.size(), 1u);
    auto* strip = dynamic_cast<linear_container_control*>(strips[0]);
    ASSERT_TRUE(strip);
    const auto room = [&] { return strip->ordered_children().back()->measure({0, 0}).preferred.x; };

    const size_t first = file_tab_count();
    EXPECT_GT(first, 10u);
    EXPECT_LT(first, 200u);
    // The made tabs are the first files, in order, each selecting its own file.
    const std::vector<file_selection_target> targets = click_targets(parts_of(*bar), posted);
    for (size_t k = 1; k < targets.size(); ++k)
        EXPECT_EQ(targets[k], (file_selection_target{section_modified, int32_t(k - 1)}));
    const double first_room = room();
    EXPECT_GT(first_room, 0.0);

    // The scroll area shows the strip up to its room: the next tabs are made, and the room shrinks.
    auto* target = dynamic_cast<scroll_target*>(strip);
    ASSERT_TRUE(target);
    target->set_visible_rect({0, 0, 1e7, 20}, {0, 0, 1e7, 20});
    const size_t scrolled = file_tab_count();
    const std::vector<button_control*> scrolled_tabs = parts_of(*bar).buttons;
    EXPECT_GT(scrolled, first);
    EXPECT_LT(room(), first_room);
    // A render keeps them, as it keeps a selected tab far along the strip made and selected.
    files.page.details_view = {section_modified, int32_t(file_count) - 100};
    std::unique_ptr<control_builder> again =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post);
    again->update(*bar);
    const bar_parts selected = parts_of(*bar);
    ASSERT_GT(selected.tabs.size(), file_count - 100 + 1);
    EXPECT_EQ(selected.tabs[file_count - 100 + 1], "file12900.c [M:Modified] S (tab)");
    for (size_t k = 1; k <= scrolled; ++k)
        EXPECT_EQ(selected.buttons[k], scrolled_tabs[k]) << k;

    // Every file staged at once: the tabs a bar had made are replaced, not every file's.
    const browse_page& all_modified = listed(paths, {});
    const SP<control> many =
        render_commit_dialog_tabs(all_modified, all_modified.details_view, nullptr, post)->create();
    files.page.details_view = {section_none, -1};
    files.set({}, paths);
    render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->update(*many);
    const bar_parts staged = parts_of(*many);
    EXPECT_EQ(staged.buttons.size(), first + 1);
    EXPECT_EQ(staged.tabs[1], "file10000.c [S:Staged] R (tab)");
}

// Lays the bar out until nothing is left to lay out: a strip that makes or drops tabs as it is
// scrolled asks for another pass.
void lay_out(control& bar) {
    for (int pass = 0; pass < 20 && (pass == 0 || bar.layout_dirty() || bar.descendant_layout_dirty());
         ++pass)
        bar.update_layout();
}

// The bar of the files with no file selected, 900 wide and laid out.
SP<control> laid_out_unselected_bar(listed_files& files, const browse_page_post& post) {
    files.page.details_view = {section_none, -1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    bar->set_bounds({0, 0, 900, 40});
    lay_out(*bar);
    return bar;
}

// The bar's scroll area, when it has exactly one.
scroll_area_control* only_scroll_area(control& bar) {
    std::vector<scroll_area_control*> areas;
    collect_in_layout_order(bar, areas);
    return areas.size() == 1 ? areas[0] : nullptr;
}

// The strip of 20,000 files made after a far selection or a scroll: only the tabs around the view,
// each file's in order, and the selected one inside the view.
TEST_F(details_tab_bar_test, a_strip_of_many_files_makes_only_the_tabs_around_the_view) {
    constexpr int32_t file_count = 20000;
    constexpr size_t most_tabs = 200;
    const std::vector<std::string> paths = numbered_paths(file_count, 100000);
    listed_files files;
    files.set(paths, {});
    const SP<control> bar = laid_out_unselected_bar(files, post);
    scroll_area_control* const only_area = only_scroll_area(*bar);
    ASSERT_TRUE(only_area);
    scroll_area_control& area = *only_area;

    // The file tabs made: consecutive files, each selecting its own; answers the first one's index.
    const auto made_run = [&](const std::string& what) {
        const bar_parts parts = parts_of(*bar);
        EXPECT_LE(parts.buttons.size(), most_tabs + 1) << what;
        const std::vector<file_selection_target> targets = click_targets(parts, posted);
        EXPECT_GT(targets.size(), 1u) << what;
        for (size_t k = 1; k < targets.size(); ++k) {
            EXPECT_EQ(targets[k].section, section_modified) << what;
            EXPECT_EQ(targets[k].index, targets[1].index + int32_t(k - 1)) << what;
            EXPECT_EQ(parts.buttons[k]->tool_tip, paths[size_t(targets[k].index)]) << what;
        }
        return targets.size() > 1 ? targets[1].index : -1;
    };
    const auto shown = [&](control& c) {
        const rect r = visible_rect_in_scroll_areas(&area, &c);
        const rect& view = area.visible_rect();
        return r.x1 > r.x0 && r.x0 >= view.x0 - 0.5 && r.x1 <= view.x1 + 0.5;
    };

    const struct {
        const char* what;
        int32_t selected;
    } selections[] = {
        {"far along", 15000},
        {"the last file", file_count - 1},
        {"the one after it", file_count - 2},
        {"back near the start", 3},
        {"the middle", 10000},
    };
    for (const auto& step : selections) {
        SCOPED_TRACE(step.what);
        files.page.details_view = {section_modified, step.selected};
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->update(*bar);
        lay_out(*bar);
        const int32_t first = made_run(step.what);
        const bar_parts parts = parts_of(*bar);
        ASSERT_GE(step.selected, first);
        ASSERT_LT(size_t(step.selected - first + 1), parts.buttons.size());
        button_control* selected = parts.buttons[size_t(step.selected - first + 1)];
        EXPECT_NE(selected->attributes() & theme_attribute::selected, 0u) << describe_tab(*selected);
        EXPECT_TRUE(shown(*selected));
    }

    // Scrolled anywhere, the strip shows made tabs under the whole view, and its length stays.
    const double length = area.target_size().x;
    ASSERT_GT(length, 10 * 900.0);
    for (double at : {0.0, 0.5, 0.51, 0.9, 1.0, 0.25}) {
        const std::string what = "scrolled to " + std::to_string(at);
        area.scroll_to({at * length, 0}, false, true);
        lay_out(*bar);
        made_run(what);
        const rect& view = area.visible_rect();
        ASSERT_GT(view.x1, view.x0) << what;
        double covered = view.x0;
        for (button_control* tab : parts_of(*bar).buttons) {
            const rect r = visible_rect_in_scroll_areas(&area, tab);
            if (r.x0 <= covered + 20 && r.x1 > covered)
                covered = r.x1;
        }
        EXPECT_GE(covered, view.x1) << what;
        EXPECT_NEAR(area.target_size().x, length, 0.2 * length) << what;
    }
}

} // namespace

// Each tab of a bar by the (section, index) its click selects: how it shows and its tool tip.
std::map<std::pair<int32_t, int32_t>, std::string> tabs_by_target(const bar_parts& parts,
                                                                  std::vector<browse_page_message>& posted) {
    const std::vector<file_selection_target> targets = click_targets(parts, posted);
    std::map<std::pair<int32_t, int32_t>, std::string> out;
    for (size_t i = 0; i < parts.buttons.size(); ++i)
        out[{targets[i].section, targets[i].index}] = parts.tabs[i] + " tip " + parts.buttons[i]->tool_tip;
    return out;
}

// The strip keeps the looks of every file between renders and copies in only those that changed: a
// change to files whose tabs were not made, in the same render that moves the made tabs to them or
// before they are made, shows in those tabs as a fresh render would.
TEST_F(details_tab_bar_test, files_changed_away_from_the_made_tabs_show_when_their_tabs_are_made) {
    constexpr size_t file_count = 3000;
    const std::vector<std::string> paths = numbered_paths(file_count, 10000);
    std::vector<std::string> renamed = paths;
    renamed[2000] = "lib/moved.c";
    listed_files files;
    files.set(paths, {});
    files.page.details_view = {section_none, -1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    const struct {
        const char* what;
        std::function<void(listed_files&)> change;
        file_selection_target selected;
        std::string selected_tab;
    } steps[] = {
        {"a far file deleted from the work tree as it is selected",
         [&](listed_files& f) { f.set(paths, {}, paths[2500]); },
         {section_modified, 2500},
         "file12500.c [M:Modified - Deleted,icon_deleted:Deleted] S (tab)"},
        {"a far file renamed as the selection goes back to the start",
         [&](listed_files& f) { f.set(renamed, {}, paths[2500]); },
         {section_modified, 3},
         "file10003.c [M:Modified] S (tab)"},
        {"the renamed file selected",
         [](listed_files&) {},
         {section_modified, 2000},
         "moved.c [M:Modified] S (tab)"},
        {"the deleted file back in the work tree and selected again",
         [&](listed_files& f) { f.set(renamed, {}); },
         {section_modified, 2500},
         "file12500.c [M:Modified] S (tab)"},
        {"the last files gone, the new last one selected",
         [&](listed_files& f) {
             f.set(std::vector<std::string>(renamed.begin(), renamed.begin() + 2600), {});
         },
         {section_modified, 2599},
         "file12599.c [M:Modified] S (tab end)"},
        {"a file staged behind them and selected",
         [&](listed_files& f) {
             f.set(std::vector<std::string>(renamed.begin(), renamed.begin() + 2600), {"zz.c"});
         },
         {section_staged, 0},
         "zz.c [S:Staged] S (tab end)"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(files);
        files.page.details_view = step.selected;
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->update(*bar);
        const bar_parts updated = parts_of(*bar);
        const auto selected =
            std::find_if(updated.buttons.begin(), updated.buttons.end(), [](button_control* tab) {
                return (tab->attributes() & theme_attribute::selected) != 0;
            });
        ASSERT_NE(selected, updated.buttons.end());
        EXPECT_EQ(describe_tab(**selected), step.selected_tab);
        // A fresh bar may make more or fewer tabs round the selected one; those both made are alike.
        const SP<control> fresh =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
        const auto made = tabs_by_target(parts_of(*fresh), posted);
        size_t compared = 0;
        for (const auto& [target, tab] : tabs_by_target(updated, posted)) {
            const auto found = made.find(target);
            if (found == made.end())
                continue;
            EXPECT_EQ(tab, found->second);
            ++compared;
        }
        EXPECT_GT(compared, 10u);
    }
}

// The strip's child that holds a file tab; null for the Summary tab.
control* strip_child_of(control& tab) {
    for (control* at = &tab; at->parent(); at = at->parent())
        if (at->parent()->class_text() && std::string(at->parent()->class_text()) == "file_tabs_container")
            return at;
    return nullptr;
}

control_key strip_key_of(control& tab) {
    control* held = strip_child_of(tab);
    return held ? held->key() : control_key();
}

// The separator before a file tab: '|' shown, '.' hidden, '?' none.
char separator_before(control& tab) {
    control* held = strip_child_of(tab);
    auto* strip = held ? dynamic_cast<linear_container_control*>(held->parent()) : nullptr;
    if (!strip)
        return '?';
    const std::vector<SP<control>>& children = strip->ordered_children();
    for (size_t i = 1; i < children.size(); ++i)
        if (children[i].get() == held) {
            const std::vector<control*> separators = by_class(*children[i - 1], "tab_separator");
            return separators.size() != 1 ? '?' : separators[0]->visible() ? '|' : '.';
        }
    return '?';
}

// Each made file tab of a bar by the (section, index) its click selects: how it shows with its tool
// tip and the separator before it, and its key.
std::map<std::pair<int32_t, int32_t>, std::pair<std::string, control_key>>
made_tabs(control& bar, std::vector<browse_page_message>& posted) {
    const bar_parts parts = parts_of(bar);
    const std::vector<file_selection_target> targets = click_targets(parts, posted);
    std::map<std::pair<int32_t, int32_t>, std::pair<std::string, control_key>> out;
    for (size_t i = 0; i < parts.buttons.size(); ++i)
        if (strip_child_of(*parts.buttons[i]))
            out[{targets[i].section, targets[i].index}] = {separator_before(*parts.buttons[i]) +
                                                               std::string(" ") + parts.tabs[i] + " tip " +
                                                               parts.buttons[i]->tool_tip,
                                                           strip_key_of(*parts.buttons[i])};
    return out;
}

// The tabs both bars made show, select and are keyed alike; answers how many were compared.
size_t expect_made_alike(control& updated, control& fresh, std::vector<browse_page_message>& posted) {
    const auto made = made_tabs(fresh, posted);
    size_t compared = 0;
    for (const auto& [target, tab] : made_tabs(updated, posted)) {
        const auto found = made.find(target);
        if (found == made.end())
            continue;
        EXPECT_EQ(tab.first, found->second.first);
        EXPECT_TRUE(tab.second == found->second.second) << tab.first;
        ++compared;
    }
    return compared;
}

// The file tabs' buttons of a bar, without the Summary tab.
std::vector<button_control*> file_tab_buttons(control& bar) {
    std::vector<button_control*> buttons = parts_of(bar).buttons;
    std::erase_if(buttons, [](button_control* tab) { return strip_key_of(*tab).empty(); });
    return buttons;
}

// A selection far from the made tabs brings the controls of the tabs it drops up to date for the tabs
// around it, rather than making them anew: each then shows, selects and is keyed as in a bar made for
// that selection, so that the next renders find them by key, and a change to the files shows in them.
TEST_F(details_tab_bar_test, a_far_selection_takes_over_the_controls_of_the_tabs_it_drops) {
    constexpr size_t file_count = 3000;
    const std::vector<std::string> paths = numbered_paths(file_count, 10000);
    std::vector<std::string> renamed = paths;
    renamed[2990] = "lib/moved.c";
    listed_files files;
    files.set(paths, {"staged.c"}, paths[2503]);
    files.page.details_view = {section_none, -1};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();

    enum class controls { taken_over, kept, any };
    const struct {
        const char* what;
        std::function<void(listed_files&)> change;
        file_selection_target selected;
        controls tabs;
    } steps[] = {
        {"a far file selected, beside one deleted",
         [](listed_files&) {},
         {section_modified, 2500},
         controls::taken_over},
        {"the next file selected", [](listed_files&) {}, {section_modified, 2501}, controls::kept},
        {"back near the start", [](listed_files&) {}, {section_modified, 3}, controls::taken_over},
        {"the staged file at the end", [](listed_files&) {}, {section_staged, 0}, controls::taken_over},
        {"a file renamed among the tabs just taken over",
         [&](listed_files& f) { f.set(renamed, {"staged.c"}, paths[2503]); },
         {section_staged, 0},
         controls::any},
        {"a file near the start deleted as the one beside it is selected",
         [&](listed_files& f) { f.set(renamed, {"staged.c"}, paths[1]); },
         {section_modified, 2},
         controls::taken_over},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::vector<button_control*> before = file_tab_buttons(*bar);
        step.change(files);
        files.page.details_view = step.selected;
        std::unique_ptr<control_builder> again =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post);
        ASSERT_TRUE(again->can_update(bar.get()));
        again->update(*bar);
        const SP<control> fresh =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
        const std::vector<button_control*> after = file_tab_buttons(*bar);
        const size_t alike = expect_made_alike(*bar, *fresh, posted);
        EXPECT_EQ(describe_tab(*parts_of(*bar).buttons[0]), describe_tab(*parts_of(*fresh).buttons[0]));
        if (step.tabs == controls::kept)
            EXPECT_EQ(after, before);
        if (step.tabs != controls::taken_over) {
            EXPECT_GT(alike, 10u);
            continue;
        }
        // The window moved to tabs not made, which a bar made for the page makes too; they are on the
        // controls it had as far as they go.
        EXPECT_EQ(alike, after.size());
        size_t taken_over = 0;
        for (button_control* tab : after)
            taken_over += std::count(before.begin(), before.end(), tab);
        EXPECT_EQ(taken_over, std::min(after.size(), before.size()));
    }
}

// The focused tab is never taken over for another file: selections far from it and back leave the
// focus on no other file's tab, and the focused control shows its own file throughout.
TEST_F(details_tab_bar_test, a_far_selection_and_back_never_moves_the_focused_tab_to_another_file) {
    constexpr size_t file_count = 3000;
    const std::vector<std::string> paths = numbered_paths(file_count, 10000);
    listed_files files;
    files.set(paths, {});
    files.page.details_view = {section_modified, 5};
    const SP<control> bar =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    const std::vector<button_control*> made = file_tab_buttons(*bar);
    ASSERT_GT(made.size(), 5u);
    // Held here: the strip may drop it.
    const SP<button_control> focused(made[5]);
    ASSERT_EQ(focused->tool_tip, paths[5]);
    focus(*focused, bar.get());
    const auto focused_leaf = [&] {
        control* at = bar.get();
        while (at->focused_child())
            at = at->focused_child();
        return at;
    };

    for (const int32_t selected : {2500, 5, 1500, 6}) {
        SCOPED_TRACE(selected);
        files.page.details_view = {section_modified, selected};
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->update(*bar);
        EXPECT_EQ(focused->tool_tip, paths[5]);
        EXPECT_EQ(describe_tab(*focused).rfind("file10005.c", 0), 0u) << describe_tab(*focused);
        if (auto* leaf = dynamic_cast<button_control*>(focused_leaf()))
            EXPECT_EQ(leaf->tool_tip, paths[5]);
        const SP<control> fresh =
            render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
        EXPECT_GT(expect_made_alike(*bar, *fresh, posted), 10u);
    }
}

// Scrolled far, the strip brings the controls of the tabs it drops up to date for the tabs it makes,
// but the focused one: each shows and selects its own file, and is keyed so that a render selecting
// one of them finds them all.
TEST_F(details_tab_bar_test, a_strip_scrolled_far_takes_over_the_controls_of_the_tabs_it_drops) {
    constexpr size_t file_count = 3000;
    const std::vector<std::string> paths = numbered_paths(file_count, 10000);
    listed_files files;
    files.set(paths, {});
    const SP<control> bar = laid_out_unselected_bar(files, post);
    scroll_area_control* const only_area = only_scroll_area(*bar);
    ASSERT_TRUE(only_area);
    scroll_area_control& area = *only_area;
    const std::vector<button_control*> before = file_tab_buttons(*bar);
    ASSERT_GT(before.size(), 3u);
    const SP<button_control> focused(before[2]);
    focus(*focused, bar.get());

    area.scroll_to({0.5 * area.target_size().x, 0}, false, true);
    lay_out(*bar);
    const bar_parts parts = parts_of(*bar);
    const std::vector<file_selection_target> targets = click_targets(parts, posted);
    const std::vector<button_control*> after = file_tab_buttons(*bar);
    ASSERT_EQ(after.size() + 1, parts.buttons.size());
    size_t taken_over = 0;
    for (size_t k = 1; k < parts.buttons.size(); ++k) {
        const file_selection_target& target = targets[k];
        ASSERT_EQ(target.section, section_modified);
        ASSERT_GT(target.index, 100);
        const std::string& path = paths[size_t(target.index)];
        EXPECT_EQ(parts.tabs[k], path.substr(4) + " [M:Modified] (tab)");
        EXPECT_EQ(parts.buttons[k]->tool_tip, path);
        EXPECT_NE(parts.buttons[k], focused.get());
        taken_over += std::count(before.begin(), before.end(), parts.buttons[k]);
    }
    EXPECT_EQ(parts.separators, std::string(after.size(), '|'));
    EXPECT_EQ(taken_over, std::min(after.size(), before.size() - 1));
    EXPECT_EQ(focused->tool_tip, paths[2]);
    EXPECT_EQ(describe_tab(*focused), "file10002.c [M:Modified] (tab)");

    // A render selecting a tab among them keeps every one, found by its key.
    files.page.details_view = targets[after.size() / 2 + 1];
    render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->update(*bar);
    EXPECT_EQ(file_tab_buttons(*bar), after);
    const SP<control> fresh =
        render_commit_dialog_tabs(files.page, files.page.details_view, nullptr, post)->create();
    EXPECT_GT(expect_made_alike(*bar, *fresh, posted), 10u);
}
