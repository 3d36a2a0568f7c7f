// The repository window drawn headless over the shipped packages, in the light and the dark theme,
// for the parts that once drew wrong: the merge helper as a card over the page, the Changes/Tree
// switch as two segments with the chosen one marked, the quick panel with a framed list and its
// chosen row marked, HEAD's branch marked in the locations tree, a history row's file count
// readable, and the menu bar following the theme. Each part is held against a reviewed image
// (tests/render/golden, CORVANE_UPDATE_GOLDEN=1 rewrites them) as well as checked on its pixels.
#include "corvane/milestone/milestone_support.h"

#include "corvane/app/shell/main_application.h"
#include "corvane/client/pages/browse_tab_page.h"
#include "platform/px_appearance.h"
#include "platform/px_headless.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/support/xvfb_session.h"
#include "render/support/golden_image.h"
#include "render/support/texture_files.h"
#include "support/loop_pump.h"
#include "support/temp_dir.h"
#include "ui/controls/theme/theme_attributes.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/window.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/widgets/labels/label_with_border_control.h"
#include "ui/widgets/table/table_control.h"
#include "ui/widgets/table/table_row.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace milestone;

// The parameter of the themed tests. The colours are 0xRRGGBB without alpha and are compared
// exactly with pixels and label colours, so a change to a theme's variables has to be repeated
// here.
struct shipped_look {
    const char* name; // in image names
    const char* file;
    uint32_t surface; // the theme's "surface" variable
    uint32_t accent;
    uint32_t head_ink; // the "head_ink" variable: HEAD's branch in the locations tree
};
// The light look stays first, because the layout test takes element 0. Accent and head_ink are
// equal in the light theme but differ in the dark one, so the two fields are not interchangeable.
const shipped_look shipped_looks[] = {{"light", "Corvane.velvane-theme", 0xffffff, 0x2d6cd0, 0x2d6cd0},
                                      {"dark", "Corvane Dark.velvane-theme", 0x23272c, 0x2d73dd, 0x568fe4}};

// Pixels are stored row by row, width times height of them. The lookup does no range check: with a
// width of 200, x 3 and y 2 read element 403.
struct drawn_area {
    std::vector<uint32_t> pixels; // 0x00RRGGBB
    int width = 0;
    int height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Matches a whole word of the space-separated class text, so "quick_panel" does not match
// "quick_panel_row". A null control or null class text is treated as empty text.
bool drawing_has_class(const control* c, const std::string& word) {
    const std::string text = c && c->class_text() ? c->class_text() : "";
    size_t at = 0;
    // For "ab cd" the words start at 0 and 3. The last one ends at the text's size, 5, which moves
    // the start to 6 and ends the loop.
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(at, end - at, word) == 0)
            return true;
        at = end + 1;
    }
    return false;
}

control* drawing_find_class(control* root, const std::string& word) {
    return find_control(root, [&](control* c) { return drawing_has_class(c, word); });
}

// The repository's window in a headless application with the theme the preferences name.
class themed_repository_window {
public:
    // The steps depend on their order: the platform is chosen and configured before px_init, and
    // the preferences are written before the application starts. A failed step returns early and
    // leaves opened() false.
    themed_repository_window(const std::string& repository, const shipped_look& look) {
        setenv("CORVANE_PLATFORM", "headless", 1);
        px_headless_config config;
        config.composition = false;
        px_headless_configure(config);
        if (!px_init("Corvane", "com.corvane"))
            return;
        // Set as soon as the platform is up, so the destructor shuts it down even when a later
        // step fails.
        initialised_ = true;
        // The theme is set through a user preferences file under the temporary home, which is the
        // same folder the application is given next.
        test_support::write_file(home_.path() + "/data/Packages/User/Preferences.velvane-settings",
                                 std::string("{\"theme\": \"") + look.file + "\"}");
        shell_ = std::make_unique<in_process_application>(home_.path());
        if (!shell_->started() || !shell_->app().open_repository(repository, true))
            return;
        w_ = shell_->app().windows()[0];
        tab_ = main_application::current_tab(w_);
        // A page of another type gives null here. The condition below then stays false and
        // opened() reports it.
        auto* browse = dynamic_cast<browse_tab_page*>(tab_->model().page());
        // Ready alone is not enough: the repository must also be loaded and at least one frame
        // presented before a test looks at the window.
        opened_ = test_support::pump_until([&] {
            return tab_->model().is_ready() && browse && browse->page().repository_loaded &&
                   px_headless_present_count(w_->native_window()) > 0;
        });
    }
    ~themed_repository_window() {
        // The application has to go while the platform is still up. Left to member destruction, it
        // would outlive px_shutdown.
        shell_.reset();
        if (initialised_)
            px_shutdown();
    }

    // Check this before using the members below, since the shell, window and tab pointers can
    // still be null after a failed start.
    bool opened() const { return opened_; }
    main_application& app() { return shell_->app(); }
    window* main_window() const { return w_; }
    control* root() const { return w_->get_root_control(); }
    // Wraps one message in the list the tab takes. Callers then pump the loop until the change
    // shows in the control tree.
    void post(browse_page_message message) { tab_->post({std::move(message)}); }

    // The window's picture once two frames a little apart agree.
    drawn_area settled(px_window_t* native) {
        // Starts empty, so the first painted frame cannot match it and at least two rounds run.
        // After 100 rounds without agreement the latest frame is returned as it is.
        drawn_area out;
        for (int round = 0; round < 100; ++round) {
            for (int i = 0; i < 10; ++i)
                px_pump_message_loop(5);
            // Counted before the repaint is requested, so the wait below ends only on a later
            // present. The invalidation makes a frame come even when nothing has changed.
            const int presents = px_headless_present_count(native);
            // The window object is found from the native handle, which lets this serve the quick
            // panel as well as the main window.
            if (auto* drawn = dynamic_cast<window*>(px_event_handler(native)))
                drawn->invalidate_all();
            test_support::pump_until([&] { return px_headless_present_count(native) > presents; });
            drawn_area frame;
            // The same call fills in the size. The top byte is dropped so that pixels compare
            // directly with the 0xRRGGBB colours of the look.
            for (uint32_t p : px_headless_pixels(native, &frame.width, &frame.height))
                frame.pixels.push_back(p & 0xFFFFFF);
            const bool same = frame.pixels == out.pixels;
            out = std::move(frame);
            if (same)
                break;
        }
        return out;
    }

private:
    // Declared first, so it is constructed before the constructor's body changes the variable and
    // destroyed after the application and its home folder.
    test_support::environment_guard platform_{{"CORVANE_PLATFORM"}};
    test_support::temp_dir home_;
    std::unique_ptr<in_process_application> shell_;
    window* w_ = nullptr;
    repo_client_control* tab_ = nullptr;
    bool initialised_ = false;
    bool opened_ = false;
};

// The control's rectangle of the picture, grown by margin and kept inside the picture.
drawn_area drawing_crop(const drawn_area& all, const control& c, int margin) {
    // Bounds can be fractional, so they are rounded outwards before the margin is added: 10.4 to
    // 20.2 with a margin of 2 becomes 8 to 23, clipped to the picture.
    const rect b = c.bounds_in_window();
    const int x0 = std::max(0, int(std::floor(b.x0)) - margin);
    const int y0 = std::max(0, int(std::floor(b.y0)) - margin);
    const int x1 = std::min(all.width, int(std::ceil(b.x1)) + margin);
    const int y1 = std::min(all.height, int(std::ceil(b.y1)) + margin);
    drawn_area out;
    // A control wholly outside the picture gives a size of zero instead of a negative one, and the
    // loops below add no pixels.
    out.width = std::max(0, x1 - x0);
    out.height = std::max(0, y1 - y0);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            out.pixels.push_back(all.at(x, y));
    return out;
}

// Compares the area with its golden image and also writes it out as a PNG. The top byte is set to
// FF in both, because the stored pixels carry none and would count as fully transparent.
void drawing_hold(const std::string& name, const drawn_area& area) {
    std::vector<uint32_t> opaque;
    for (uint32_t p : area.pixels)
        opaque.push_back(0xFF000000u | p);
    test_support::check_against_golden(name, opaque, area.width, area.height);
    // A copy beside the test programs, for whoever reviews the run.
    std::ofstream(std::string(CORVANE_BIN_DIR) + "/" + name + ".png", std::ios::binary)
        << test_support::png_of(unsigned(area.width), unsigned(area.height), [&](unsigned x, unsigned y) {
               return 0xFF000000u | area.at(int(x), int(y));
           });
}

// Counts exact matches only, so the blended pixels at the edges of text and rounded corners are
// left out.
size_t drawing_count(const drawn_area& area, uint32_t colour) {
    return size_t(std::count(area.pixels.begin(), area.pixels.end(), colour));
}

// Undoes the sRGB curve for one channel, giving linear light from 0 to 1. The shift picks the
// channel: 16 for red, 8 for green, 0 for blue.
double drawing_channel(uint32_t c, int shift) {
    const double v = double((c >> shift) & 0xFF) / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
// The weights add up to 1, so black gives 0 and white gives 1.
double drawing_luminance(uint32_t c) {
    return 0.2126 * drawing_channel(c, 16) + 0.7152 * drawing_channel(c, 8) + 0.0722 * drawing_channel(c, 0);
}
// The contrast ratio of two colours, 1 to 21.
double drawing_contrast(uint32_t a, uint32_t b) {
    // The lighter colour always goes on top, so the argument order does not matter. Black and
    // white give 1.05 / 0.05 = 21, and equal colours give 1.
    const double la = drawing_luminance(a), lb = drawing_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// 0xRRGGBB of a packed colour.
uint32_t drawing_rgb(rgba8 c) {
    return c.red() << 16 | c.green() << 8 | c.blue();
}

// A label's text colour, 0 for other controls.
uint32_t drawing_ink(const control& c) {
    const auto* label = dynamic_cast<const label_control*>(&c);
    return label ? drawing_rgb(label->fg()) : 0;
}

// Runs each test once per look, on a fresh repository and headless window. The tests post a
// message, pump until the wanted control exists, let the picture settle and then measure it.
class shipped_theme_drawing : public testing::TestWithParam<shipped_look> {
protected:
    void SetUp() override {
        // The history is finished before the window opens, so the extra commit is already part of
        // the first load.
        repository_ = make_history_repository("drawn");
        // A commit of several files, whose row shows their count.
        for (const char* file : {"one.txt", "two.txt", "three.txt"})
            repository_->write(file, std::string(file) + "\n");
        repository_->commit_all("Three files");
        window_ = std::make_unique<themed_repository_window>(repository_->path(), GetParam());
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // window without checking it again.
        ASSERT_TRUE(window_->opened()) << "the repository's window never painted";
    }
    void TearDown() override { window_.reset(); }

    // Gives each theme its own golden image: "quick_panel" in the dark look becomes
    // "shipped_quick_panel_dark".
    std::string image(const std::string& part) const {
        return std::string("shipped_") + part + "_" + GetParam().name;
    }

    // Declared first and so destroyed last: the redirected home and environment outlast the
    // repository and the window.
    user_session user_;
    std::unique_ptr<test_support::git_repository> repository_;
    std::unique_ptr<themed_repository_window> window_;
};

TEST_P(shipped_theme_drawing, the_merge_helper_is_a_card_that_hides_the_page_beneath) {
    // Keeps the 40 hex digits of the commit id and drops what follows, such as git's newline. The
    // string must stay alive while the pointers into it are used below.
    const std::string head = repository_->git({"rev-parse", "feature"}).substr(0, 40);
    window_->post(browse_page_message{browse_messages::show_merge_helper{
        merge_target_record{true, "feature", ostrel::object_id_from_hex(head.data(), head.data() + 40)}}});
    control* card = nullptr;
    ASSERT_TRUE(test_support::pump_until(
        [&] { return (card = drawing_find_class(window_->root(), "merge_helper_container")); }));
    const drawn_area all = window_->settled(window_->main_window()->native_window());
    const drawn_area shown = drawing_crop(all, *card, 0);
    // Also keeps the margin loop from passing on nothing: a width of at least 201 leaves 189 or
    // more columns between the insets.
    ASSERT_GT(shown.width, 200);
    // Inside the rounded rim the margins are the card's own surface, whatever lies beneath; the
    // texts are on it.
    const int inset = 6;
    // The corners are skipped because the rim curves there. The two rows mirror each other: in a
    // card 100 pixels high they are rows 3 and 96.
    for (int x = inset; x < shown.width - inset; ++x) {
        EXPECT_EQ(shown.at(x, 3), GetParam().surface) << "top margin at " << x;
        EXPECT_EQ(shown.at(x, shown.height - 4), GetParam().surface) << "bottom margin at " << x;
    }
    // Text and buttons take up some of the card, so only more than half of it has to be the plain
    // surface colour.
    EXPECT_GT(drawing_count(shown, GetParam().surface), shown.pixels.size() / 2);
    drawing_hold(image("merge_helper"), shown);
}

TEST_P(shipped_theme_drawing, the_changes_and_tree_switch_shows_two_segments_with_the_chosen_one_marked) {
    // The range is half open: 0 to 1 selects model row 0 alone.
    window_->post(browse_page_message{browse_messages::set_history_selection{index_set({{0, 1}})}});
    window_->post(browse_page_message{browse_messages::show_table_of_contents{}});
    control* switches = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        return (switches = drawing_find_class(window_->root(), "table_of_contents_style_container"));
    }));
    const drawn_area all = window_->settled(window_->main_window()->native_window());
    // The test relies on the order inside the container: Changes is the first child and Tree
    // follows it.
    control* changes = switches->first_child();
    ASSERT_NE(changes, nullptr);
    control* tree = changes->next_sibling();
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(changes->attributes() & theme_attribute::selected);
    // A gap between the segments, each with a face of its own, the chosen one in the accent colour.
    EXPECT_GE(tree->bounds().x0 - changes->bounds().x1, 1.0);
    const drawn_area chosen = drawing_crop(all, *changes, 0);
    const drawn_area other = drawing_crop(all, *tree, 0);
    // The label and the rounded edges are not pure accent, so a third of the chosen segment is
    // enough. The other segment may not hold a single pixel of it.
    EXPECT_GT(drawing_count(chosen, GetParam().accent), chosen.pixels.size() / 3);
    EXPECT_EQ(drawing_count(other, GetParam().accent), 0u);
    // The margin of 2 brings a little of the surroundings into the image, so the switch's outer
    // edge is compared too.
    drawing_hold(image("changes_tree_switch"), drawing_crop(all, *switches, 2));
}

TEST_P(shipped_theme_drawing, heads_branch_is_marked_in_the_locations_tree) {
    window_->post(browse_page_message{browse_messages::show_locations{}});
    control* current = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        // The search starts again from the root on each pass, so it picks up the label whenever
        // the locations tree gets built.
        current = find_control(window_->root(), [&](control* c) {
            return drawing_has_class(c, "location_bar_label") &&
                   (c->attributes() & theme_attribute::selected);
        });
        return current != nullptr;
    }));
    const drawn_area all = window_->settled(window_->main_window()->native_window());
    // The counterpart: a label that is not selected must exist and have another colour, otherwise
    // a theme that painted every branch in head_ink would pass.
    control* other = find_control(window_->root(), [&](control* c) {
        return drawing_has_class(c, "location_bar_label") && !(c->attributes() & theme_attribute::selected);
    });
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(drawing_ink(*current), GetParam().head_ink);
    EXPECT_NE(drawing_ink(*other), GetParam().head_ink);
    // Crops the label's parent, so the image shows the label together with what surrounds it.
    drawing_hold(image("current_branch"), drawing_crop(all, *current->parent(), 2));
}

TEST_P(shipped_theme_drawing, file_counts_read_clearly_and_the_menu_bar_follows_the_theme) {
    control* count = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        count = drawing_find_class(window_->root(), "file_annotation");
        return count && count->parent();
    }));
    // Called only for its pumping and repainting. The picture is dropped, because the colours
    // below are read from the control.
    window_->settled(window_->main_window()->native_window());
    auto* badge = dynamic_cast<label_with_border_control*>(count);
    ASSERT_NE(badge, nullptr);
    // Text is blended at its edges, so the exact ink and face come from the badge itself and not
    // from its pixels.
    const uint32_t ink = drawing_ink(*badge);
    const uint32_t face = drawing_rgb(badge->background_color());
    // The count must stand out both from the badge's own face and, in the next check, from the
    // plain surface of the row around it.
    EXPECT_GE(drawing_contrast(ink, face), 3.0) << std::hex << ink << " on " << face;
    EXPECT_GE(drawing_contrast(ink, GetParam().surface), 3.0) << std::hex << ink << " on the row";
    // Must be true for the dark look and false for the light one, so a window that ignores the
    // theme fails in one of them.
    EXPECT_EQ(px_window_is_dark(window_->main_window()->native_window()),
              std::string(GetParam().name) == "dark");
}

TEST_P(shipped_theme_drawing, the_quick_panel_frames_its_list_and_marks_the_chosen_row) {
    // Fixed paths keep the text of these two rows the same from run to run, which the comparison
    // with a golden image needs.
    for (const char* path : {"/srv/repositories/beta", "/srv/repositories/alpha"}) {
        value::object entry;
        entry["path"] = value(path);
        window_->app().add_recent(value(std::move(entry)));
    }
    window_->app().quick_open_repository(true);
    px_window_t* panel = nullptr;
    // The panel is a window of its own, found among the platform's windows by its title. It must
    // also have presented a frame before its picture is taken.
    ASSERT_TRUE(test_support::pump_until([&] {
        for (px_window_t* each : px_windows())
            if (each != window_->main_window()->native_window() &&
                px_get_window_title(each) == "Select Repository")
                panel = each;
        return panel && px_headless_present_count(panel) > 0;
    }));
    const drawn_area shown = window_->settled(panel);
    // The native window's event handler leads back to the window object, and through it to the
    // panel's controls.
    auto* panel_window = dynamic_cast<window*>(px_event_handler(panel));
    ASSERT_NE(panel_window, nullptr);
    control* row = find_control(panel_window->get_root_control(), [](control* c) {
        return drawing_has_class(c, "quick_panel_row") && (c->attributes() & theme_attribute::selected);
    });
    ASSERT_NE(row, nullptr);
    // The chosen row has a tint of its own over the list's surface.
    const drawn_area chosen = drawing_crop(shown, *row, 0);
    // One pixel of the plain surface colour is enough to fail, so the tint has to cover the row's
    // whole rectangle, corners included.
    EXPECT_EQ(drawing_count(chosen, GetParam().surface), 0u);
    drawing_hold(image("quick_panel"), shown);
}

// The commit history's table in the window, or null.
table_control* drawing_history_table(control* root) {
    // The predicate accepts only table controls, which is what the static_cast relies on. A null
    // result passes through unchanged.
    return static_cast<table_control*>(find_control(root, [](control* c) {
        return dynamic_cast<table_control*>(c) && drawing_has_class(c, "commit_table");
    }));
}

// Whether the table row lies inside the part of the window its scroll area shows.
bool drawing_row_in_view(table_control* table, int32_t row) {
    if (!table)
        return false;
    // A row without a control, or a table without a parent, counts as not in view. That lets
    // callers poll this while the table is still being built.
    control* shown = table->row_control(row);
    control* area = table->parent();
    if (!shown || !area)
        return false;
    const rect r = shown->bounds_in_window();
    const rect view = area->bounds_in_window();
    // Both edges must be inside, with half a pixel allowed for rounding. In a view from 100 to
    // 500, a row from 99.6 to 119.6 passes and one from 485 to 505 does not.
    return r.y0 >= view.y0 - 0.5 && r.y1 <= view.y1 + 0.5;
}

// Switching the side bar's layout builds the columns again: the history keeps its selected row in
// view instead of starting again at the top.
TEST(history_layout_switch, keeps_the_selected_row_in_view) {
    user_session user;
    test_support::git_repository repo;
    repo.write("README", "many\n");
    repo.commit_all("first");
    // With the first commit this makes 151, so model row 120 exists and lies far below the top.
    // The commits change no files, which git accepts only with --allow-empty.
    for (int i = 0; i < 150; ++i)
        repo.git({"commit", "-q", "--allow-empty", "-m", "commit " + std::to_string(i)});
    themed_repository_window shown(repo.path(), shipped_looks[0]);
    ASSERT_TRUE(shown.opened());
    // Model row 120; the table's row 0 is the working directory.
    constexpr int32_t model_row = 120;
    shown.post(
        browse_page_message{browse_messages::set_history_selection{index_set({{model_row, model_row + 1}})}});
    // The row has to be in view before the first switch, otherwise the checks after it would say
    // nothing about keeping it there.
    ASSERT_TRUE(test_support::pump_until(
        [&] { return drawing_row_in_view(drawing_history_table(shown.root()), model_row + 1); }));
    // Each step waits for a new table, so every entry must differ from the layout before it. A
    // repeated layout could leave the table in place and fail the wait.
    for (const char* layout : {"columns", "tabs", "commit_graph_as_column", "locations_as_column"}) {
        SCOPED_TRACE(layout);
        // Kept only to compare addresses. The switch may destroy this table, so it must not be
        // dereferenced afterwards.
        table_control* before = drawing_history_table(shown.root());
        value::object values;
        values["side_bar_layout"] = value(layout);
        shown.post(browse_page_message{browse_messages::load_settings{value(std::move(values))}});
        ASSERT_TRUE(test_support::pump_until([&] {
            table_control* now = drawing_history_table(shown.root());
            return now && now != before;
        }));
        // Lets the new columns finish layout and scrolling, so the check sees the final position
        // and not a passing one.
        shown.settled(shown.main_window()->native_window());
        // The table is looked up again because the switch replaced it. Table row 121 stands for
        // model row 120, one further down because of the working directory.
        EXPECT_TRUE(drawing_row_in_view(drawing_history_table(shown.root()), model_row + 1));
    }
}

// Five tests over two looks make ten cases.
INSTANTIATE_TEST_SUITE_P(themes, shipped_theme_drawing, testing::ValuesIn(shipped_looks),
                         [](const testing::TestParamInfo<shipped_look>& info) {
                             // Becomes the last part of the test's name, so it must be unique and
                             // made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace
