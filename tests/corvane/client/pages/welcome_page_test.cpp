// The welcome page: its effects, its builder tree, the dialog's place and the backdrop kept from the
// pointer.
#include "corvane/client/pages/welcome/welcome_page.h"

#include "core/containers/variant_index.h"
#include "core/json/json_reader.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_changes.h"
#include "corvane/client/messages/repo_client_context.h"
#include "corvane/client/pages/empty_builder.h"
#include "corvane/client/pages/welcome/row_container.h"
#include "corvane/client/pages/welcome/welcome_page_control.h"
#include "platform/menu/menu_item.h"
#include "platform/menu/px_menu.h"
#include "platform/px_headless.h"
#include "ui/builders/containers/overlay_container_control.h"
#include "ui/controls/tree/focus.h"
#include "ui/widgets/buttons/button_control.h"
#include "ui/widgets/labels/label_control.h"
#include "ui/window/support/window_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Checks the welcome page from several sides: the control tree its builders create, written out as
// indented text, the effect its messages ask for, and the layout and pointer handling of its
// control in a headless window. Buttons send their message through a post callback, and the page's
// update() turns it into an effect for others to carry out. The layout tests set bounds and run
// update_layout() before they read any positions. The row container is tested apart, with rows of
// a fixed size that record the space they are offered and keep their identity over an update.
value welcome_json(const char* text) {
    json_parse_result parsed = parse_json(text);
    EXPECT_TRUE(parsed.ok()) << text;
    // A return does not move a member of a local by itself, so the std::move saves a copy. The
    // EXPECT above does not stop the test, so after a parse error the caller goes on with whatever
    // the document holds.
    return std::move(parsed.document);
}

// One line per control, indented by depth: its class, and a label's text in quotes.
void dump_welcome_tree(control& c, int depth, std::string& out) {
    out += std::string(size_t(depth) * 2, ' ') + c.class_name();
    // The cast also matches classes derived from label_control, which is why the title and
    // subtitle lines carry their text as well.
    if (auto* label = dynamic_cast<label_control*>(&c))
        out += " \"" + label->text() + "\"";
    out += "\n";
    for (control* child = c.first_child(); child; child = child->next_sibling())
        dump_welcome_tree(*child, depth + 1, out);
}

// Builds the dialog's content for a list of recent repositories and returns its tree as text.
// Without posted, messages are dropped.
std::string dump_content(const char* recent_json, std::vector<welcome_page_message>* posted = nullptr) {
    // Kept in a local so that the elements passed to the renderer stay valid until the controls
    // are created and written out.
    const value recent = welcome_json(recent_json);
    welcome_post post = [posted](welcome_page_message&& m) {
        if (posted)
            posted->push_back(std::move(m));
    };
    SP<control> made = render_welcome_content(recent.elements(), nullptr, post)->create();
    std::string out;
    dump_welcome_tree(*made, 0, out);
    return out;
}

// The part that is the same in every case, whatever the recent list holds. It ends with a line
// break so that further pieces can be appended, and its indentation has to match the two blanks
// per level of the dump.
const char* const dialog_head = R"(dialog
  welcome_overlay_contents
    linear_container_control
      title_label_control "Corvane"
    row_container_control
      subtitle_label_control "Local Repositories"
      open_new_repository_buttons_container
        button_control
          label_control "Open Repository"
        button_control
          label_control "New Repository"
)";

// The eight blanks put a row at depth 4, inside the inner container that recent_head opens at
// depth 3.
std::string recent_row(const std::string& path) {
    return "        recent_repository_button\n"
           "          linear_container_control\n"
           "            recent_repository_row\n"
           "              icon_folder\n"
           "              label_control \"" +
           path + "\"\n";
}

TEST(welcome_page_test, the_dialog_lists_the_first_three_recent_repositories_and_view_more_past_three) {
    const std::string recent_head = "    linear_container_control\n"
                                    "      subtitle_label_control \"Recent Repositories\"\n"
                                    "      linear_container_control\n";
    // Unlike a repository's row this one has no folder icon, and its button reports a class name
    // of two words.
    const std::string view_more = "        recent_repository_button more_recent_repositories\n"
                                  "          linear_container_control\n"
                                  "            recent_repository_row\n"
                                  "              label_control \"View More\u2026\"\n";
    const std::string clone_place = "    control\n";
    struct dump_case {
        const char* recent;
        std::string expected;
    };
    // An empty list leaves out the heading along with the rows. Three entries fit without "View
    // More", and a fourth gives that row in place of its own. In the last case the entries are
    // counted, not the rows: only /r/a and /r/c are listed, yet four entries still bring up "View
    // More".
    const dump_case cases[] = {
        {"[]", std::string(dialog_head) + clone_place},
        {R"([{"path": "/r/a"}, {"path": "/r/b"}, {"path": "/r/c"}])",
         dialog_head + recent_head + recent_row("/r/a") + recent_row("/r/b") + recent_row("/r/c") +
             clone_place},
        {R"([{"path": "/r/a"}, {"path": "/r/b"}, {"path": "/r/c"}, {"path": "/r/d"}])",
         dialog_head + recent_head + recent_row("/r/a") + recent_row("/r/b") + recent_row("/r/c") +
             view_more + clone_place},
        // An entry without a path gives no row, and the fourth does not move up.
        {R"([{"path": "/r/a"}, {"state": 1}, {"path": "/r/c"}, {"path": "/r/d"}])",
         dialog_head + recent_head + recent_row("/r/a") + recent_row("/r/c") + view_more + clone_place},
    };
    for (const dump_case& c : cases)
        EXPECT_EQ(dump_content(c.recent), c.expected) << c.recent;
}

TEST(welcome_page_test, each_message_asks_for_its_one_effect_and_rows_send_the_stored_path) {
    std::vector<welcome_page_message> posted;
    const value recent =
        welcome_json(R"([{"path": "/r/a b"}, {"path": "/r/b"}, {"path": "/r/c"}, {"path": "/r/d"}])");
    welcome_post post = [&](welcome_page_message&& m) { posted.push_back(std::move(m)); };
    // Created and dropped at once: neither building nor freeing a row may post anything, which the
    // count of two after the two clicks confirms.
    render_recent_repository("/r/a b", post)->create();
    SP<control> row = render_recent_repository("/r/a b", post)->create();
    // Calls click() without a window or a pointer event. The cast relies on the builder making a
    // button at the root.
    static_cast<button_control&>(*row).click();
    SP<control> more = render_more_recent_repositories(post)->create();
    static_cast<button_control&>(*more).click();
    ASSERT_EQ(posted.size(), 2u);
    const auto* posted_row = std::get_if<welcome_messages::open_recent_repository>(&posted[0]);
    ASSERT_NE(posted_row, nullptr);
    // The path arrives as it was stored, with its blank neither quoted nor escaped.
    EXPECT_EQ(posted_row->path, "/r/a b");
    EXPECT_TRUE(std::holds_alternative<welcome_messages::more_recent_repositories>(posted[1]));

    // The page is given a pointer to this object, so it is declared first and outlives the page.
    value state = value::make_object();
    state.members()["recent"] = recent;
    welcome_page page(&state, "/home/u");
    // All four entries are kept here: the limit of three belongs to the rendering, not to the
    // page's list.
    EXPECT_EQ(page.recent().size(), 4u);
    struct effect_case {
        welcome_page_message message;
        size_t effect; // the alternative the effect holds
    };
    const effect_case cases[] = {
        {welcome_messages::open_repository{},
         variant_index_v<prompt_open_repository_effect, app_effect_payload>},
        {welcome_messages::new_repository{},
         variant_index_v<prompt_new_repository_effect, app_effect_payload>},
        {welcome_messages::more_recent_repositories{},
         variant_index_v<quick_open_repository_effect, app_effect_payload>},
        {welcome_messages::open_recent_repository{"/r/b"},
         variant_index_v<open_repository_at_effect, app_effect_payload>},
    };
    repo_client_context context;
    repo_client_changes changes;
    page_posts posts;
    for (const effect_case& c : cases) {
        // A new list for each message, so that the size of 1 speaks for this message alone.
        std::vector<app_effect> effects;
        page.update(context, changes, &effects, posts, {c.message});
        ASSERT_EQ(effects.size(), 1u) << c.message.index();
        EXPECT_EQ(effects[0].payload.index(), c.effect) << c.message.index();
        // Holds only for the case that opens a repository by its path. The index check before it
        // makes sure that this case does get here.
        if (const auto* open = std::get_if<open_repository_at_effect>(&effects[0].payload))
            EXPECT_EQ(open->path, "/r/b");
        if (const auto* quick = std::get_if<quick_open_repository_effect>(&effects[0].payload))
            EXPECT_TRUE(quick->flag);
    }
    std::vector<app_effect> effects;
    // A message for the clone form is dealt with inside the page and asks for no effect. Empty
    // clipboard text is enough to make the page ready.
    page.update(context, changes, &effects, posts,
                {welcome_page_message{welcome_messages::clone_form{clone_messages::clipboard_text{""}}}});
    EXPECT_TRUE(effects.empty());
    EXPECT_TRUE(page.is_ready());
}

// A control of a fixed preferred size that records what reaches it.
class sized_test_control final : public test_control {
public:
    sized_test_control(std::string name, std::vector<std::string>* log, vec2 size)
        : test_control(std::move(name), log), size_(size) {}
    // Ignores the space offered and sets practically no limits, from 0 to 1e9, so the bounds the
    // content ends up with are decided by the page's layout and its preferred size alone.
    measure_result measure(vec2) override { return {{0, 0}, {1e9, 1e9}, size_}; }

private:
    vec2 size_;
};

// Records the command texts it is asked to run.
class recording_run_delegate final : public px_menu_delegate {
public:
    // Keeps the command text and runs nothing, so a dropped folder can be checked without opening
    // it.
    void run(const char* text, px_window_t*, void*, bool, bool) override { runs.push_back(text); }
    void query(const char*, px_window_t*, void*, menu_item_state&, std::vector<keystroke>&) override {}
    std::vector<std::string> runs;
};

class welcome_control_test : public window_test {
protected:
    // Builds a page from a new backdrop and new content and keeps both in the fixture. A second
    // call replaces them, so the members belong to the page made last.
    SP<welcome_page_control> make_page(vec2 content_size) {
        backdrop = SP<test_control>(new test_control("backdrop", &notes));
        // The backdrop is made willing to take clicks and drops. Were it reached by the pointer,
        // its notes would show it; a backdrop that ignores events would prove nothing.
        backdrop->handler_takes = {px_event_mouse_button, px_event_file_drop};
        content = SP<sized_test_control>(new sized_test_control("content", &notes, content_size));
        return SP<welcome_page_control>(new welcome_page_control(backdrop, content));
    }

    SP<test_control> backdrop;
    SP<sized_test_control> content;
};

TEST_F(welcome_control_test, the_dialog_is_centred_and_at_least_700_wide) {
    struct layout_case {
        vec2 content;
        vec2 page;
        rect expected;
    };
    // The odd sizes pin the rounding. Content 301 high in a page of 600 runs from 149 to 451, one
    // more than it asked for, and content 200 high in 601 runs from 201 to 401. Both fit a centre
    // and a half height that are each rounded up: 300 with 151, and 301 with 100. In the width,
    // 500 is raised to 700 and (1000 - 700) / 2 gives 150.
    const layout_case cases[] = {
        {{500, 301}, {1000, 600}, {150, 149, 850, 451}},
        {{900, 200}, {1000, 600}, {50, 200, 950, 400}},
        {{900, 200}, {3000, 601}, {1050, 201, 1950, 401}},
        // Narrower than 700: still 700 wide and past the edges.
        {{300, 100}, {500, 300}, {-100, 100, 600, 200}},
    };
    for (const layout_case& c : cases) {
        SP<welcome_page_control> page = make_page(c.content);
        // There is no window here to lay the page out, so the test sets its bounds and asks for
        // the layout itself.
        page->set_bounds({0, 0, c.page.x, c.page.y});
        page->update_layout();
        EXPECT_EQ(content->bounds().x0, c.expected.x0) << c.content.x << " in " << c.page.x;
        EXPECT_EQ(content->bounds().y0, c.expected.y0) << c.content.x << " in " << c.page.x;
        EXPECT_EQ(content->bounds().x1, c.expected.x1) << c.content.x << " in " << c.page.x;
        EXPECT_EQ(content->bounds().y1, c.expected.y1) << c.content.x << " in " << c.page.x;
        // Backdrop and overlay reach the page's edge whatever the size of the content.
        EXPECT_EQ(backdrop->bounds().x1, c.page.x);
        EXPECT_EQ(page->overlay()->bounds().y1, c.page.y);
    }
}

TEST_F(welcome_control_test, the_dialog_is_in_front_of_an_opaque_backdrop) {
    // Lower layers are frontmost: painted last, over the backdrop's own surfaces.
    SP<welcome_page_control> page = make_page({500, 200});
    // The order of the children follows their layers, the frontmost first, so these two checks and
    // the comparison of layers below have to agree.
    EXPECT_EQ(page->first_child(), page->overlay());
    EXPECT_EQ(page->last_child(), backdrop.get());
    EXPECT_LT(static_cast<control*>(page->overlay())->layer(), backdrop->layer());
}

TEST_F(welcome_control_test, the_backdrop_never_gets_the_pointer_and_a_dropped_folder_opens) {
    SP<welcome_page_control> page = make_page({500, 200});
    window_impl* w = open(page.get(), 1000, 600);
    ASSERT_NE(w, nullptr);
    control_list under;
    // The content asks for 500 by 200 and so takes x from 150 to 850 and y from 200 to 400. The
    // point 20, 20 lies outside it, where only the overlay covers the backdrop.
    page->controls_at_point({20, 20}, under);
    for (const SP<control>& c : under)
        EXPECT_NE(c.get(), backdrop.get());
    EXPECT_EQ(under.back().get(), page->overlay());
    pointer_press(w->native_window(), {20, 20});
    pointer_release(w->native_window(), {20, 20});
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the note begins with the backdrop's name.
    for (const std::string& note : notes)
        EXPECT_EQ(note.rfind("backdrop", 0), std::string::npos) << note;

    recording_run_delegate delegate;
    // The default delegate is shared by the whole process and the recorder is a local, so the old
    // one has to be put back before the test ends.
    px_menu_delegate* saved = px_default_menu_delegate();
    px_set_default_menu_delegate(&delegate);
    px_headless_drop_files(w->native_window(), {20, 20}, {"/home/u/my repo"});
    // Runs before the old delegate returns, so that the drop is handled while the recorder is
    // still in place.
    pump();
    px_set_default_menu_delegate(saved);
    // The path travels as JSON inside the command text, which keeps the blank in the folder's name
    // within one argument.
    EXPECT_EQ(delegate.runs, (std::vector<std::string>{"open_repository {\"path\": \"/home/u/my repo\"}"}));
    w->close();
    pump();
}

} // namespace

namespace {

// A row of a fixed natural size for the stacking test.
class stacked_row final : public control {
public:
    explicit stacked_row(vec2 size) : size(size) {}
    measure_result measure(vec2 available) override {
        // Every measure adds an entry, so back() is the latest offer and not the only one.
        offered.push_back(available);
        return {{0, 0}, {1e9, 1e9}, size};
    }
    vec2 size;
    std::vector<vec2> offered;
};

class stacked_row_builder final : public control_builder {
public:
    explicit stacked_row_builder(vec2 size) : size(size) {}
    // Changes the size and keeps the object, so a test can tell a reused row from a new one by its
    // address. The cast rests on accepts() having been asked first.
    void update(control& existing) override { static_cast<stacked_row&>(existing).size = size; }
    vec2 size;

protected:
    SP<control> make() override { return SP<control>(new stacked_row(size)); }
    // A null control is refused as well, as a dynamic_cast of null gives null.
    bool accepts(control* existing) override { return dynamic_cast<stacked_row*>(existing) != nullptr; }
};

TEST(row_container_test, children_stack_full_width_with_the_spacing_around_and_between_them) {
    row_container_builder builder(5);
    builder.add(std::make_unique<stacked_row_builder>(vec2{40, 10}));
    builder.add(std::make_unique<stacked_row_builder>(vec2{60, 20}));
    SP<control> made = builder.create();
    auto& rows = static_cast<row_container_control&>(*made);
    EXPECT_EQ(rows.spacing(), 5);
    const measure_result measured = rows.measure({200, 100});
    // The widest child, 60, plus the spacing of 5 on either side.
    EXPECT_EQ(measured.preferred.x, 70);
    EXPECT_EQ(measured.preferred.y, 5 + 10 + 5 + 20 + 5);
    EXPECT_EQ(measured.minimum.x, 0);
    EXPECT_TRUE(std::isinf(measured.maximum.x));
    // Each child is offered the width inside the spacing and the height still left.
    auto* first = static_cast<stacked_row*>(rows.first_child());
    auto* second = static_cast<stacked_row*>(first->next_sibling());
    EXPECT_EQ(second->offered.back().x, 190);
    EXPECT_EQ(second->offered.back().y, 100 - 5 - 10 - 5);
    rows.set_bounds({0, 0, 200, 100});
    rows.update_layout();
    // The row prefers a width of 40 but is stretched from 5 to 195. The second starts at 5 + 10 +
    // 5 = 20 and keeps its height of 20.
    EXPECT_EQ(first->bounds().x0, 5);
    EXPECT_EQ(first->bounds().x1, 195);
    EXPECT_EQ(first->bounds().y0, 5);
    EXPECT_EQ(second->bounds().y0, 20);
    EXPECT_EQ(second->bounds().y1, 40);

    // An update keeps the children its builders can update, in order, and replaces the rest.
    row_container_builder next(0);
    next.add(std::make_unique<stacked_row_builder>(vec2{40, 30}));
    next.add(std::make_unique<empty_builder>());
    ASSERT_TRUE(next.can_update(&rows));
    // From here on second must not be used: the empty builder does not accept a stacked_row, so
    // that child is replaced, while first is updated where it is.
    next.update(rows);
    EXPECT_EQ(rows.spacing(), 0);
    EXPECT_EQ(rows.first_child(), first);
    ASSERT_NE(first->next_sibling(), nullptr);
    EXPECT_EQ(dynamic_cast<stacked_row*>(first->next_sibling()), nullptr);
    EXPECT_EQ(first->next_sibling()->next_sibling(), nullptr);
    // The first row now wants 30, the spacing is 0 and the empty child adds no height.
    EXPECT_EQ(rows.measure({200, 100}).preferred.y, 30);
}

TEST(row_container_test, a_keyed_child_that_moves_is_kept_and_stacked_in_its_new_place) {
    // Gives a row a key, by which an update finds its control again even when the builder has
    // moved to another place.
    const auto keyed_row = [](int key, double height) {
        return with_key(key, std::make_unique<stacked_row_builder>(vec2{40, height}));
    };
    row_container_builder builder(0);
    builder.add(keyed_row(1, 10));
    builder.add(keyed_row(2, 20));
    const SP<control> made = builder.create();
    control* one = made->first_child();
    control* two = one->next_sibling();
    // Set before the swap as a probe: taking the row out and putting it back would lose the focus
    // even if the same object returned.
    focus(*one, made.get());

    // The heights change along with the order, from 20 to 25 and from 10 to 15, so the checks also
    // show that each key's new size reaches the right row.
    row_container_builder swapped(0);
    swapped.add(keyed_row(2, 25));
    swapped.add(keyed_row(1, 15));
    swapped.update(*made);
    // Matched by place and not by key, one would have stayed first and merely taken the height 25.
    EXPECT_EQ(made->first_child(), two);
    EXPECT_EQ(two->next_sibling(), one);
    EXPECT_EQ(one->next_sibling(), nullptr);
    EXPECT_EQ(static_cast<stacked_row*>(two)->size.y, 25);
    EXPECT_EQ(made->focused_child(), one) << "the moved row stayed in the tree";
    made->set_bounds({0, 0, 200, 100});
    made->update_layout();
    EXPECT_EQ(two->bounds().y0, 0);
    // Starts where the row now above it ends, at its new height of 25, so the layout follows the
    // new order and not the old one.
    EXPECT_EQ(one->bounds().y0, 25);
}

} // namespace
