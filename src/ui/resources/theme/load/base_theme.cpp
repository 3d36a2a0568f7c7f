// The built-in base theme: the look every control has before any theme file speaks, and the rules
// for controls that theme files rarely restyle. Its textures lie in the shipped packages under
// "Duduz - Uvozuzu/" (drawn by tools/gen/gen_theme_textures.py).
#include "ui/resources/theme/load/base_theme.h"

namespace {

// Holds the default styling rules as one JSON array inside the program, so a load needs no file
// for them. Each load parses the text anew through base_theme_text and adds the result as the last
// entry in its list of levels, behind the levels read from theme files. A rule names a class, may
// narrow it by attributes, parents, platforms or settings, and gives the properties to set. Many
// colours are written as palette variables such as var(--bluish), which ties those parts to the
// current palette rather than to fixed numbers.
constexpr char base_theme[] = R"theme([
    // Dialogs and sheets: a light, flat surface.
    {"class": "dialog", "layer0.tint": [236, 236, 236], "layer0.opacity": 1.0, "content_margin": [12, 12, 12, 12]},
    {"class": "sheet_container_control", "layer0.tint": [244, 244, 244], "layer0.opacity": 1.0},
    {"class": "title_label_control", "fg": [24, 24, 24], "font.size": "1.2rem", "font.bold": true},

    // Labels.
    {"class": "label_control", "fg": [34, 34, 34]},
    {"class": "label_control", "attributes": ["disabled"], "opacity": 0.5},
    {"class": "label_control", "parents": [{"class": "button_control", "attributes": ["disabled"]}], "opacity": 0.7},

    // Buttons: a rounded face with a rim.
    {
        "class": "button_control",
        "layer0.texture": "Duduz - Uvozuzu/common/rounded_fill.png",
        "layer0.inner_margin": 4,
        "layer0.tint": [250, 250, 250],
        "layer0.opacity": 1.0,
        "layer1.texture": "Duduz - Uvozuzu/common/rounded_border.png",
        "layer1.inner_margin": 4,
        "layer1.tint": [160, 160, 160],
        "layer1.opacity": 1.0,
        "content_margin": [12, 5, 12, 5],
        "min_size": [64, 0]
    },
    {"class": "button_control", "attributes": ["hover"], "layer1.tint": [90, 130, 200]},
    {"class": "button_control", "attributes": ["pressed"], "layer0.tint": [214, 220, 230]},
    {"class": "button_control", "attributes": ["disabled"], "layer0.opacity": 0.3, "layer1.opacity": 0.3},
    {"class": "icon_button_control", "layer0.opacity": 0.0, "layer1.opacity": 0.0, "content_margin": [2, 2, 2, 2], "min_size": [0, 0]},
    {"class": "icon_button_control", "attributes": ["hover"], "layer0.opacity": {"target": 0.6, "speed": 6.0, "interpolation": "smoothstep"}},
    {"class": "label_control", "parents": [{"class": "icon_button_control", "attributes": ["selected"]}], "fg": "var(--accent)"},
    {"class": "icon_button_panel", "spacing": 4},
    {"class": "sidebar_button_control", "layer0.texture": "Duduz - Uvozuzu/common/sidebar_button.png", "layer0.tint": [110, 110, 110], "layer0.opacity": 1.0, "content_margin": [6, 6, 6, 6]},
    {"class": "sidebar_button_control", "attributes": ["hover"], "layer0.tint": [40, 40, 40]},
    {"class": "trigger_container", "layer0.opacity": 0.0},
    {"class": "trigger_container", "attributes": ["hover"], "layer0.opacity": {"target": 1.0, "speed": 4.0}},

    // Check boxes: back, rim and mark, the mark shown when checked.
    {
        "class": "checkbox_box_control",
        "content_margin": [13, 13, 0, 0],
        "layer0.texture": "Duduz - Uvozuzu/common/checkbox_back.png",
        "layer0.tint": [255, 255, 255],
        "layer0.opacity": 1.0,
        "layer1.texture": "Duduz - Uvozuzu/common/checkbox_border.png",
        "layer1.tint": [128, 128, 128],
        "layer1.opacity": 1.0,
        "layer2.texture": "Duduz - Uvozuzu/common/check_mark.png",
        "layer2.tint": [43, 102, 201],
        "layer2.opacity": 0.0
    },
    {"class": "checkbox_box_control", "parents": [{"class": "checkbox_control", "attributes": ["hover"]}], "layer1.tint": [43, 102, 201]},
    {"class": "checkbox_box_control", "parents": [{"class": "checkbox_control", "attributes": ["checked"]}], "layer2.opacity": 1.0},
    {"class": "checkbox_control", "box_margin": 6},

    // Radio buttons: the same box drawn round inside a radio list.
    {"class": "radio_button_list_control", "spacing": 4},
    {
        "class": "checkbox_box_control",
        "parents": [{"class": "radio_button_list_control"}, {"class": "checkbox_control"}],
        "layer0.texture": "Duduz - Uvozuzu/common/radio_back.png",
        "layer1.texture": "Duduz - Uvozuzu/common/radio_border.png",
        "layer2.texture": "Duduz - Uvozuzu/common/radio_dot.png"
    },

    // Disabled check boxes and radio buttons: a grey mark and a faded box.
    {
        "class": "checkbox_box_control",
        "parents": [{"class": "checkbox_control", "attributes": ["disabled"]}],
        "layer0.opacity": 0.5,
        "layer1.tint": [170, 170, 170],
        "layer2.texture": "Duduz - Uvozuzu/common/check_mark_disabled.png",
        "layer2.tint": [255, 255, 255]
    },
    {
        "class": "checkbox_box_control",
        "parents": [{"class": "radio_button_list_control"}, {"class": "checkbox_control", "attributes": ["disabled"]}],
        "layer2.texture": "Duduz - Uvozuzu/common/radio_dot.png",
        "layer2.tint": [150, 150, 150]
    },
    {"class": "label_control", "parents": [{"class": "checkbox_control", "attributes": ["disabled"]}], "opacity": 0.5},

    // Progress bars.
    {"class": "progress_bar_control", "layer0.tint": [32, 32, 32], "layer0.opacity": 1.0},
    {"class": "progress_gauge_control", "layer0.tint": [43, 102, 201], "layer0.opacity": 1.0, "content_margin": [0, 6]},

    // Tool tips: a dark rounded box with light text.
    {
        "class": "tool_tip_control",
        "layer0.texture": "Duduz - Uvozuzu/common/rounded_fill.png",
        "layer0.inner_margin": 4,
        "layer0.tint": [48, 48, 48],
        "layer0.opacity": 0.95,
        "content_margin": [8, 4, 8, 4]
    },
    {"class": "tool_tip_label_control", "fg": [238, 238, 238]},

    // Popups draw their shadow from one texture per platform, when the setting asks for shadows.
    {
        "class": "popup_shadow", "platforms": ["linux"], "settings": ["popup_shadows"],
        "layer0.texture": "Duduz - Uvozuzu/common/linux_shadow.png", "layer0.inner_margin": [12, 10, 12, 14], "layer0.draw_center": false,
        "layer0.opacity": 1.0, "content_margin": [12, 10, 12, 14]
    },
    {
        "class": "popup_shadow", "platforms": ["osx"], "settings": ["popup_shadows"],
        "layer0.texture": "Duduz - Uvozuzu/common/mac_shadow.png", "layer0.inner_margin": [12, 10, 12, 14], "layer0.draw_center": false,
        "layer0.opacity": 1.0, "content_margin": [12, 10, 12, 14]
    },
    {
        "class": "popup_shadow", "platforms": ["windows"], "settings": ["popup_shadows"],
        "layer0.texture": "Duduz - Uvozuzu/common/windows_shadow.png", "layer0.inner_margin": [12, 10, 12, 14], "layer0.draw_center": false,
        "layer0.opacity": 1.0, "content_margin": [12, 10, 12, 14]
    },

    // File icons.
    {"class": "icon_file_type", "layer0.texture": "Duduz - Uvozuzu/fallback/file.png", "layer0.tint": "grey", "layer0.opacity": 1.0, "content_margin": [8, 8]},
    {"class": "icon_folder", "layer0.texture": "Duduz - Uvozuzu/fallback/folder.png", "layer0.tint": "var(--bluish)", "layer0.opacity": 1.0, "content_margin": [8, 8]},
    {"class": "icon_folder", "attributes": ["expanded"], "layer0.tint": "color(var(--bluish) l(+ 10%))"},
    {
        "class": "icon_folder_loading", "layer0.tint": "var(--bluish)", "layer0.opacity": 1.0, "content_margin": [8, 8],
        "layer0.texture": {
            "keyframes": [
                "Duduz - Uvozuzu/fallback/folder_loading_00.png", "Duduz - Uvozuzu/fallback/folder_loading_01.png",
                "Duduz - Uvozuzu/fallback/folder_loading_02.png", "Duduz - Uvozuzu/fallback/folder_loading_03.png",
                "Duduz - Uvozuzu/fallback/folder_loading_04.png", "Duduz - Uvozuzu/fallback/folder_loading_05.png",
                "Duduz - Uvozuzu/fallback/folder_loading_06.png", "Duduz - Uvozuzu/fallback/folder_loading_07.png",
                "Duduz - Uvozuzu/fallback/folder_loading_08.png", "Duduz - Uvozuzu/fallback/folder_loading_09.png",
                "Duduz - Uvozuzu/fallback/folder_loading_10.png", "Duduz - Uvozuzu/fallback/folder_loading_11.png",
                "Duduz - Uvozuzu/fallback/folder_loading_12.png", "Duduz - Uvozuzu/fallback/folder_loading_13.png",
                "Duduz - Uvozuzu/fallback/folder_loading_14.png", "Duduz - Uvozuzu/fallback/folder_loading_15.png",
                "Duduz - Uvozuzu/fallback/folder_loading_16.png", "Duduz - Uvozuzu/fallback/folder_loading_17.png",
                "Duduz - Uvozuzu/fallback/folder_loading_18.png", "Duduz - Uvozuzu/fallback/folder_loading_19.png"
            ],
            "loop": true,
            "frame_time": 0.08
        }
    },
    {"class": "icon_folder_dup", "layer0.texture": "Duduz - Uvozuzu/fallback/folder_dup.png", "layer0.tint": "color(var(--bluish) a(0.6))", "layer0.opacity": 1.0, "content_margin": [8, 8]},
    {
        "class": "icon_use_gitignore", "layer0.texture": "Duduz - Uvozuzu/common/gitignore.png", "layer0.tint": "var(--foreground)",
        "layer0.opacity": {"target": 0.5, "speed": 5.0, "interpolation": "smoothstep"}, "content_margin": [8, 8]
    },
    {"class": "icon_use_gitignore", "attributes": ["hover"], "layer0.opacity": {"target": 0.9, "speed": 5.0, "interpolation": "smoothstep"}},

    // Tab scrolling.
    {"class": "scroll_tabs_left_button", "layer0.texture": "Duduz - Uvozuzu/common/arrow_left.png", "layer0.tint": "var(--foreground)", "layer0.opacity": 0.6, "content_margin": [6, 6]},
    {"class": "scroll_tabs_right_button", "layer0.texture": "Duduz - Uvozuzu/common/arrow_right.png", "layer0.tint": "var(--foreground)", "layer0.opacity": 0.6, "content_margin": [6, 6]},
    {"class": "show_tabs_dropdown_button", "layer0.texture": "Duduz - Uvozuzu/common/arrow_down.png", "layer0.tint": "var(--foreground)", "layer0.opacity": 0.6, "content_margin": [6, 6]},
    {"class": "scroll_tabs_left_button", "attributes": ["hover"], "layer0.opacity": 1.0},
    {"class": "scroll_tabs_right_button", "attributes": ["hover"], "layer0.opacity": 1.0},
    {"class": "show_tabs_dropdown_button", "attributes": ["hover"], "layer0.opacity": 1.0},

    // Version control marks on file entries.
    {"class": "vcs_status_badge", "layer0.texture": "Duduz - Uvozuzu/common/status_badge.png", "layer0.opacity": 0.0, "content_margin": [4, 4]},
    {"class": "vcs_status_badge", "parents": [{"class": "file_system_entry", "attributes": ["untracked"]}], "layer0.tint": "var(--greenish)", "layer0.opacity": 1.0},
    {"class": "vcs_status_badge", "parents": [{"class": "file_system_entry", "attributes": ["modified"]}], "layer0.tint": "var(--yellowish)", "layer0.opacity": 1.0},
    {"class": "vcs_status_badge", "parents": [{"class": "file_system_entry", "attributes": ["staged"]}], "layer0.tint": "var(--bluish)", "layer0.opacity": 1.0},
    {"class": "vcs_status_badge", "parents": [{"class": "file_system_entry", "attributes": ["added"]}], "layer0.tint": "var(--cyanish)", "layer0.opacity": 1.0},
    {"class": "vcs_status", "fg": "color(var(--foreground) a(0.7))"},
    {"class": "vcs_branch_icon", "layer0.texture": "Duduz - Uvozuzu/common/branch.png", "layer0.tint": "color(var(--foreground) a(0.7))", "layer0.opacity": 1.0, "content_margin": [8, 8]},
    {"class": "vcs_changes_annotation", "fg": "var(--orangish)"},
    {"class": "annotation_close_button", "layer0.texture": "Duduz - Uvozuzu/common/close.png", "layer0.tint": "white", "layer0.opacity": 0.7, "content_margin": [6, 6]},
    {"class": "annotation_close_button", "attributes": ["hover"], "layer0.opacity": 1.0},

    // Text fields of overlays and the project switcher; the quick panel.
    {"class": "text_line_control", "parents": [{"class": "overlay_control"}], "layer0.tint": "color(var(--background) l(- 4%))", "layer0.opacity": 1.0, "content_margin": [6, 4]},
    {"class": "text_line_control", "parents": [{"class": "switch_project_window"}], "layer0.tint": "color(var(--background) l(- 4%))", "layer0.opacity": 1.0, "content_margin": [6, 4]},
    {"class": "quick_panel", "layer0.tint": "var(--background)", "layer0.opacity": 1.0},
    {"class": "overlay_control", "layer0.texture": "Duduz - Uvozuzu/common/rounded_fill.png", "layer0.inner_margin": 4, "layer0.tint": "var(--background)", "layer0.opacity": 1.0, "content_margin": [6, 6, 6, 6]},

    // Text areas: no background change, removed lines hatched.
    {"class": "text_area_control", "background_modifier": "", "deleted_line_texture": "Duduz - Uvozuzu/common/deleted_line.png"},

    // Completion kinds: a coloured letter in a tinted square.
    {"class": "kind_container", "layer0.texture": "Duduz - Uvozuzu/common/rounded_fill.png", "layer0.inner_margin": 4, "layer0.opacity": 1.0, "content_margin": [4, 1]},
    {"class": "kind_label", "fg": "var(--background)", "font.bold": true},
    {"class": "kind_container kind_function", "layer0.tint": "color(var(--purplish) a(0.8))"},
    {"class": "kind_container kind_keyword", "layer0.tint": "color(var(--pinkish) a(0.8))"},
    {"class": "kind_container kind_markup", "layer0.tint": "color(var(--orangish) a(0.8))"},
    {"class": "kind_container kind_namespace", "layer0.tint": "color(var(--bluish) a(0.8))"},
    {"class": "kind_container kind_navigation", "layer0.tint": "color(var(--yellowish) a(0.8))"},
    {"class": "kind_container kind_type", "layer0.tint": "color(var(--cyanish) a(0.8))"},
    {"class": "kind_container kind_variable", "layer0.tint": "color(var(--redish) a(0.8))"},
    {"class": "kind_container kind_snippet", "layer0.tint": "color(var(--greenish) a(0.8))"},
    {"class": "kind_container kind_color_redish", "layer0.tint": "var(--redish)"},
    {"class": "kind_container kind_color_orangish", "layer0.tint": "var(--orangish)"},
    {"class": "kind_container kind_color_yellowish", "layer0.tint": "var(--yellowish)"},
    {"class": "kind_container kind_color_greenish", "layer0.tint": "var(--greenish)"},
    {"class": "kind_container kind_color_cyanish", "layer0.tint": "var(--cyanish)"},
    {"class": "kind_container kind_color_bluish", "layer0.tint": "var(--bluish)"},
    {"class": "kind_container kind_color_purplish", "layer0.tint": "var(--purplish)"},
    {"class": "kind_container kind_color_pinkish", "layer0.tint": "var(--pinkish)"},
    {"class": "kind_container kind_color_dark", "layer0.tint": "#202020"},
    {"class": "kind_container kind_color_light", "layer0.tint": "#f0f0f0"},

    // Completion panes.
    {"class": "auto_complete_detail_pane", "layer0.tint": "color(var(--background) l(+ 3%))", "layer0.opacity": 1.0, "content_margin": [8, 4]},
    {"class": "auto_complete_info", "spacing": 8},
    {"class": "auto_complete_kind_name_label", "fg": "color(var(--foreground) a(0.6))", "font.italic": true},
    {"class": "auto_complete_details", "fg": "color(var(--foreground) a(0.8))"},
    {"class": "auto_complete_hint", "fg": "color(var(--foreground) a(0.5))"}
]
)theme";

} // namespace

// Gives a view of the static array without copying it, so the result stays valid for the whole run
// and nobody has to free it. The array is private to this source file, which makes this function
// the one way to reach the text. The load parses it in its constructor and keeps the parsed
// document until the compile, where it is entered under base_theme_path.
substring base_theme_text() {
    // The size of a char array includes the closing zero byte, which is no part of the JSON, so
    // one is taken off: a literal of 3 characters has size 4 and gives length 3. This works only
    // while base_theme is an array; declared as a pointer, sizeof would give the pointer's size,
    // and 8 bytes would become a length of 7. The newline before the closing delimiter is counted,
    // and JSON treats it as white space.
    return substring(base_theme, sizeof(base_theme) - 1);
}
