// The shipped themes keep the main window's text readable: each piece of text reaches the WCAG
// contrast of 4.5:1 against what it is drawn on (the history's rows plain, hovered and selected, the
// ref badges, the tabs, the commit dialog's footer and buttons, tool tips, git's failure output,
// the merge helper, the commit details and the diff headers). The colours are those the themed
// controls end up with after the theme file is compiled and applied to a tree of controls shaped
// like the window's.
#include "render/texture/texture_cache.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/shipped/shipped_packages_fixture.h"
#include "ui/resources/shipped/shipped_theme_contrast.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/labels/label_with_border_control.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace resources_test {
namespace {

using shipped_theme_text_contrast_test = shipped_packages_fixture;

constexpr uint64_t hover_bit = theme_attribute::hover;
constexpr uint64_t selected_bit = theme_attribute::selected;

// A control around the text: either one drawing texture layers (the first opaque layer is the
// ground), or a box that paints its "background_color" (a bordered label stands in for it).
struct text_scope {
    const char* classes;
    uint64_t attributes = 0;
    bool box = false;
};

// A piece of text: its label's classes inside its scopes (outermost first).
struct window_text {
    const char* what;
    std::vector<text_scope> scopes;
    const char* label_classes;
    uint64_t label_attributes = 0;
    // A ref badge: the label paints its own box.
    bool bordered = false;
};

struct resolved_text {
    rgba8 ink;
    // A translucent ground shows what lies below it, which the theme does not know: it is taken
    // over black and over white, and the text must read on both.
    std::vector<rgba8> grounds;
    float ink_opacity = 1.0f;
};

rgba8 over_backdrop(rgba8 top, float opacity, std::uint32_t below) {
    const auto mix = [&](std::uint32_t channel) {
        return std::uint32_t(std::lround(channel * opacity + below * (1 - opacity)));
    };
    return rgba8{mix(top.red()) | mix(top.green()) << 8 | mix(top.blue()) << 16 | 0xFFu << 24};
}

resolved_text resolve(compiled_theme& theme, const window_text& text) {
    std::vector<SP<control>> scopes;
    for (const text_scope& s : text.scopes) {
        SP<control> c = s.box ? SP<control>(new label_with_border_control) : SP<control>(new themed_control);
        c->set_class(s.classes);
        c->set_attribute_mask(s.attributes, false);
        if (!scopes.empty())
            scopes.back()->add_child(c.get());
        scopes.push_back(c);
    }
    SP<label_control> label(text.bordered ? new label_with_border_control : new label_control(""));
    label->set_class(text.label_classes);
    label->set_attribute_mask(text.label_attributes, false);
    if (!scopes.empty())
        scopes.back()->add_child(label.get());
    (scopes.empty() ? static_cast<control&>(*label) : *scopes.front()).set_theme(&theme);

    resolved_text out;
    out.ink = label->fg();
    out.ink_opacity = label->opacity();
    const auto painted_box = [](const control& c) -> const label_with_border_control* {
        const auto* box = dynamic_cast<const label_with_border_control*>(&c);
        return box && box->background_color().alpha() != 0 ? box : nullptr;
    };
    if (const auto* box = painted_box(*label)) {
        out.grounds = {box->background_color()};
        return out;
    }
    for (auto s = scopes.rbegin(); s != scopes.rend() && out.grounds.empty(); ++s) {
        if (const auto* box = painted_box(**s)) {
            out.grounds = {box->background_color()};
        } else if (const auto* layered = dynamic_cast<const themed_control*>(s->get())) {
            const float opacity = layered->opacity() * layered->layer(0).opacity();
            const rgba8 tint = layered->layer(0).tint();
            if (opacity == 1.0f)
                out.grounds = {tint};
            else if (opacity > 0.0f)
                out.grounds = {over_backdrop(tint, opacity, 0), over_backdrop(tint, opacity, 255)};
        }
    }
    return out;
}

// The history's rows: the table's surface below, a band when hovered or selected.
std::vector<text_scope> history_row(uint64_t attributes) {
    return {{"commit_table_container"}, {"commit_table_row", attributes}, {"commit_summary_control"}};
}
std::vector<text_scope> working_directory_row(uint64_t attributes) {
    return {{"commit_table_container"}, {"commit_table_row", attributes}, {"commit_summary_control index"}};
}

const std::vector<window_text>& window_texts() {
    static const std::vector<window_text> texts = {
        // History rows: subject, author and date on a plain, a hovered and the selected row.
        {"subject, plain row", history_row(0), "message_label"},
        {"subject, hovered row", history_row(hover_bit), "message_label"},
        {"subject, selected row", history_row(selected_bit), "message_label"},
        {"author, plain row", history_row(0), "author_label"},
        {"author, hovered row", history_row(hover_bit), "author_label"},
        {"author, selected row", history_row(selected_bit), "author_label"},
        {"date, plain row", history_row(0), "time_label"},
        {"date, hovered row", history_row(hover_bit), "time_label"},
        {"date, selected row", history_row(selected_bit), "time_label"},
        {"unreadable commit, plain row", history_row(0), "message_label failed_label"},
        {"unreadable commit, hovered row", history_row(hover_bit), "message_label failed_label"},
        {"unreadable commit, selected row", history_row(selected_bit), "message_label failed_label"},
        {"working directory's files, selected row", working_directory_row(selected_bit), "index_files_label"},
        {"working directory's action, plain row", working_directory_row(0), "index_action_label"},
        {"working directory's action, selected row", working_directory_row(selected_bit),
         "index_action_label"},
        // Ref badges and a commit's file count.
        {"branch badge", {{"commit_table_container"}}, "commit_annotation branch", 0, true},
        {"HEAD's branch badge", {{"commit_table_container"}}, "commit_annotation branch head", 0, true},
        {"tag badge", {{"commit_table_container"}, {"tag_annotation_container", 0, true}}, "tag_annotation"},
        {"stash badge", {{"commit_table_container"}}, "stash_annotation", 0, true},
        {"file count", {{"commit_table_container"}}, "file_annotation", 0, true},
        // A file's state as a letter in a square.
        {"modified file's letter", {{"tab_body_container"}, {"file_badge modified_badge"}}, "label_control"},
        {"staged file's letter", {{"tab_body_container"}, {"file_badge staged_badge"}}, "label_control"},
        {"untracked file's letter",
         {{"tab_body_container"}, {"file_badge untracked_badge"}},
         "label_control"},
        {"conflicted file's letter",
         {{"tab_body_container"}, {"file_badge unmerged_badge"}},
         "label_control"},
        // The side bar's section tabs and the details' tabs.
        {"side bar tab", {{"side_bar_tabs"}, {"tab"}}, "label_control location_bar_tab_label"},
        {"side bar tab, hovered",
         {{"side_bar_tabs"}, {"tab", hover_bit}},
         "label_control location_bar_tab_label"},
        {"side bar tab, chosen",
         {{"side_bar_tabs"}, {"tab", selected_bit}},
         "label_control location_bar_tab_label"},
        {"details tab", {{"details_tab_bar"}, {"tab"}}, "label_control"},
        {"details tab, chosen", {{"details_tab_bar"}, {"tab", selected_bit}}, "label_control"},
        // The window's repository tabs.
        {"repository tab", {{"root_tabs"}, {"tab_control"}}, "tab_label"},
        {"repository tab, hovered", {{"root_tabs"}, {"tab_control", hover_bit}}, "tab_label"},
        {"repository tab, chosen", {{"root_tabs"}, {"tab_control", selected_bit}}, "tab_label"},
        // The side bar's lists: HEAD's branch marked in the locations tree, headings.
        {"HEAD's branch in the locations",
         {{"tab_body_container"}, {"location_bar_tree"}, {"location_bar_row"}},
         "location_bar_label",
         selected_bit},
        {"branch in the locations",
         {{"tab_body_container"}, {"location_bar_tree"}, {"location_bar_row"}},
         "location_bar_label"},
        {"locations heading", {{"tab_body_container"}}, "location_bar_heading"},
        {"files heading", {{"tab_body_container"}}, "table_of_contents_heading"},
        {"file name",
         {{"tab_body_container"}, {"table_of_contents_row_container"}},
         "table_of_contents_label"},
        {"list hint", {{"tab_body_container"}}, "hint_label"},
        // The commit dialog's footer: the link to the user details and the main button.
        {"user details link", {{"commit_buttons"}}, "label_control commit_author"},
        {"commit button", {{"commit_buttons"}, {"button_control commit_button"}}, "label_control"},
        {"commit button, hovered",
         {{"commit_buttons"}, {"button_control commit_button", hover_bit}},
         "label_control"},
        {"button", {{"commit_buttons"}, {"button_control"}}, "label_control"},
        {"button, hovered", {{"commit_buttons"}, {"button_control", hover_bit}}, "label_control"},
        // The Changes/Tree switch.
        {"switch segment", {{"tab_body_container"}, {"toggle_button"}}, "label_control"},
        {"switch segment, chosen",
         {{"tab_body_container"}, {"toggle_button", selected_bit}},
         "label_control"},
        // Tool tips, git's failure output and the tool bar's status.
        {"tool tip", {{"tool_tip_control"}}, "tool_tip_label_control"},
        {"git's failure output", {{"error_output"}, {"hint_control top"}}, "hint_label"},
        {"git's output", {{"success_output"}, {"hint_control top"}}, "hint_label"},
        {"status line", {{"info_area"}}, "info_area_line"},
        // The merge helper.
        {"merge helper's text", {{"merge_helper_container"}}, "label_control"},
        {"merge helper's help", {{"merge_helper_container"}}, "merge_helper_help_text_label"},
        {"merge helper's branch", {{"merge_helper_container"}}, "merge_helper_highlight_label", 0, true},
        // A commit's details and a file's header in its diff.
        {"details field name", {{"commit_metadata_container"}}, "field_name_label"},
        {"details value", {{"commit_metadata_container"}}, "label_control"},
        {"details lines deleted", {{"commit_metadata_container"}}, "deleted_annotation"},
        {"details lines inserted", {{"commit_metadata_container"}}, "inserted_annotation"},
        {"file header's lines deleted", {{"file_diff_control"}, {"file_diff_header"}}, "deleted_annotation"},
        {"file header's lines inserted",
         {{"file_diff_control"}, {"file_diff_header"}},
         "inserted_annotation"},
        // The welcome dialog's headings.
        {"welcome heading", {{"welcome_overlay"}, {"dialog"}}, "subtitle_label_control"},
    };
    return texts;
}

TEST_F(shipped_theme_text_contrast_test, main_window_text_reads_on_what_it_is_drawn_on) {
    const test_fonts fonts;
    for (const char* theme_file : {"Corvane.velvane-theme", "Corvane Dark.velvane-theme"}) {
        const SP<compiled_theme> theme = compile(theme_file);
        ASSERT_TRUE(theme->load_errors.empty()) << theme_file;
        for (const window_text& text : window_texts()) {
            const std::string where = std::string(theme_file) + ", " + text.what;
            const resolved_text drawn = resolve(*theme, text);
            ASSERT_FALSE(drawn.grounds.empty()) << where;
            // Opaque ink: the ratio below takes no blending of the text into account.
            EXPECT_EQ(drawn.ink.alpha(), 255u) << where;
            EXPECT_EQ(drawn.ink_opacity, 1.0f) << where;
            for (rgba8 ground : drawn.grounds) {
                EXPECT_EQ(ground.alpha(), 255u) << where;
                EXPECT_GE(contrast_ratio(drawn.ink, ground), wcag_text_contrast)
                    << where << ": " << hex(drawn.ink) << " on " << hex(ground) << " ("
                    << contrast_ratio(drawn.ink, ground) << ":1)";
            }
        }
    }
}

} // namespace
} // namespace resources_test
