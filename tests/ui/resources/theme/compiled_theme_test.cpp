// The theme object: readiness after the compile and every texture, the palette entries and base
// font size that values read, face and option inputs, the settings rule conditions read, palette
// variables and the class index.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "render/texture/texture_cache.h"
#include "ui/html/color/css_color.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/theme/compiled_theme.h"

namespace {

// The bytes run alpha, blue, green, red from the top, so this is an opaque colour with red 0x33,
// green 0x66 and blue 0xCC.
constexpr rgba8 accent_blue{0xFFCC6633};

// Entries count from 1 while the array counts from 0, so entry 3 lands in base[2]; entry must be 1
// to 11. The base is taken by value, so nested calls build up a palette without altering the one
// passed in.
theme_palette palette_with(std::int32_t entry, rgba8 color, theme_palette base = {}) {
    base[entry - 1] = color;
    return base;
}

// Texture reads wait until the test runs them; every read fails, which finishes the load too.
class held_texture_reads {
public:
    // The reader only stores the callback, so a load stays pending until run(). It captures this,
    // which ties it to the lifetime of this object.
    held_texture_reads() {
        global_texture_cache().set_url_reader(
            [this](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                urls.push_back(url);
                queue_.push_back(std::move(callback));
            });
    }
    // Held reads are finished first so that no load stays open. The cache is global and outlives
    // this object, so the reader holding this must be replaced; the new one captures nothing and
    // fails each read at once.
    ~held_texture_reads() {
        run();
        global_texture_cache().set_url_reader(
            [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                callback->data_read(url, nullptr, 0);
                callback->finished();
            });
    }
    // Each callback leaves the queue before it is called, so a read started from inside it can be
    // queued safely, and the loop then picks it up as well.
    void run() {
        while (!queue_.empty()) {
            std::unique_ptr<texture_read_callback> callback = std::move(queue_.front());
            queue_.pop_front();
            callback->data_read("", nullptr, 0);
            callback->finished();
        }
    }

    std::vector<std::string> urls;

private:
    std::deque<std::unique_ptr<texture_read_callback>> queue_;
};

// The log is passed as a raw pointer and must outlive the load. Its last member holds a reference,
// so a theme recorded here lives on until that is reset or the log goes.
struct ready_log {
    int calls = 0;
    SP<compiled_theme> last;
    static void record(SP<compiled_theme> ready, void* user_data) {
        auto* log = static_cast<ready_log*>(user_data);
        ++log->calls;
        log->last = std::move(ready);
    }
};

TEST(compiled_theme, becomes_ready_once_after_the_compile_and_every_texture) {
    held_texture_reads reads;
    ready_log ready;
    SP<compiled_theme> t(new compiled_theme);
    t->set_ready_callback(ready_log::record, &ready);
    t->add_pending(); // the compile's share

    const std::uint32_t a = t->load_texture("Theme/a.png");
    const std::uint32_t b = t->load_texture("Theme/b.png");
    EXPECT_EQ(t->load_texture(""), 0u);
    // One share for the compile and one for each of the two textures; the empty path returned id 0
    // and added no share.
    EXPECT_EQ(t->pending(), 3);
    EXPECT_EQ(reads.urls.front(), "res://Packages/Theme/a.png");
    EXPECT_EQ(t->textures(), (std::vector<std::uint32_t>{a, b}));

    // This takes the count from 3 to 2. The two held reads then bring it to 0, and only that last
    // step may call back.
    t->finish_pending();
    EXPECT_EQ(ready.calls, 0) << "textures are still loading";
    reads.run();
    EXPECT_EQ(ready.calls, 1);
    EXPECT_EQ(ready.last.get(), t.get()) << "handed over with a reference of its own";
    EXPECT_EQ(t->pending(), 0);

    // A second theme naming a texture already in the cache finishes it during its compile.
    ready_log second_ready;
    SP<compiled_theme> second(new compiled_theme);
    second->set_ready_callback(ready_log::record, &second_ready);
    second->add_pending();
    // The first theme still holds the texture, so the same id comes back. Only the compile's share
    // is left in the count, and finishing it is enough to become ready.
    EXPECT_EQ(second->load_texture("Theme/a.png"), a);
    EXPECT_EQ(second->pending(), 1);
    second->finish_pending();
    EXPECT_EQ(second_ready.calls, 1);
}

TEST(compiled_theme, a_theme_without_textures_is_ready_when_the_compile_ends_and_textures_go_with_it) {
    ready_log ready;
    SP<compiled_theme> t(new compiled_theme);
    t->set_ready_callback(ready_log::record, &ready);
    t->add_pending();
    t->finish_pending();
    EXPECT_EQ(ready.calls, 1);
    ready.last.reset();

    std::uint32_t id = 0;
    {
        // The inner scope destroys the theme before the last lookup. It holds the only reference
        // to the texture, so the cache entry has to vanish with it.
        SP<compiled_theme> holder(new compiled_theme);
        id = holder->load_texture("Theme/held.png");
        ASSERT_NE(global_texture_cache().find(id), nullptr);
        EXPECT_EQ(global_texture_cache().find(id)->reference_count, 1u);
    }
    EXPECT_EQ(global_texture_cache().find(id), nullptr) << "the theme's reference is released with it";
}

TEST(compiled_theme, only_palette_entries_a_value_read_make_a_new_palette_stale) {
    SP<settings> current(new settings);
    compiled_theme t;
    const theme_palette first = palette_with(3, accent_blue, palette_with(1, rgba8{0xFF000000}));
    t.set_palette(first);
    // Reading an entry has a side effect: the colour handed out is recorded at index entry - 1 of
    // palette_used(), and later palettes are compared with that record.
    EXPECT_EQ(t.palette_color(3), accent_blue);
    EXPECT_EQ(t.palette_used()[2], accent_blue);

    // Built on the first palette, so entry 3, the only one read, keeps its colour while entry 5
    // changes.
    t.set_palette(palette_with(5, rgba8{0xFF00FFFF}, first));
    EXPECT_FALSE(t.dirty()) << "only an unread entry changed";
    EXPECT_FALSE(t.needs_reload(*current));

    // Now the entry that was read differs from its recorded colour. No setting was recorded in
    // this theme, so needs_reload() can answer true only because of the palette.
    t.set_palette(palette_with(3, rgba8{0xFF0000FF}, first));
    EXPECT_TRUE(t.dirty());
    EXPECT_TRUE(t.needs_reload(*current));
}

TEST(compiled_theme, entries_outside_one_to_eleven_read_as_zero_and_record_nothing) {
    compiled_theme t;
    theme_palette all;
    all.fill(accent_blue);
    t.set_palette(all);
    EXPECT_EQ(t.palette_color(0), rgba8{});
    EXPECT_EQ(t.palette_color(12), rgba8{});
    // Checked before entry 11 is read below, since a valid read does leave a record.
    EXPECT_EQ(t.palette_used(), theme_palette{});
    EXPECT_EQ(t.palette_color(11), accent_blue);
    EXPECT_EQ(t.palette_used()[10], accent_blue);
}

TEST(compiled_theme, palette_variables_are_defined_once_and_not_for_unset_entries) {
    compiled_theme t;
    // Entry 1 is --foreground, entry 2 --background and entry 3 --accent; entry 1 is left at zero
    // here.
    t.set_palette(palette_with(3, accent_blue, palette_with(2, rgba8{0x80102030})));
    EXPECT_TRUE(t.has_color_variable("--accent"));
    EXPECT_TRUE(t.has_color_variable("--background"));
    EXPECT_FALSE(t.has_color_variable("--foreground")) << "0 means not set";

    const auto evaluate = [&](const char* name) {
        // The result of find() is dereferenced unchecked, so the name must be defined already. The
        // lookup runs anew on each call and so sees variables added by a later set_palette().
        const css_declaration* d = *t.color_variables().find(substring(name));
        color c;
        EXPECT_TRUE(parse_css_color(d->values[0], &t.color_variables(), c)) << name;
        return c.to_rgba8();
    };
    EXPECT_EQ(evaluate("--accent"), accent_blue);
    EXPECT_EQ(evaluate("--background"), rgba8{0x80102030}) << "an alpha below 255 is kept";

    // Entry 3 gets another colour and entry 1 its first one. The existing --accent stays as it
    // was, while --foreground, skipped the first time, is now added.
    t.set_palette(palette_with(3, rgba8{0xFF0000FF}, palette_with(1, rgba8{0xFFFFFFFF})));
    EXPECT_EQ(evaluate("--accent"), accent_blue) << "a palette variable is not redefined";
    EXPECT_EQ(evaluate("--foreground"), rgba8{0xFFFFFFFF}) << "one defined later is";
}

TEST(compiled_theme, the_base_font_size_makes_the_theme_stale_only_after_it_was_read) {
    compiled_theme t;
    t.set_font_size(12);
    EXPECT_FALSE(t.dirty()) << "no control read the size";
    EXPECT_FALSE(t.font_size_read());

    // Controls see the theme through its const base class, and reading the size there still sets
    // the flag that font_size_read() reports.
    const theme& seen_by_controls = t;
    EXPECT_EQ(seen_by_controls.font_size(), 12);
    t.set_font_size(12);
    EXPECT_TRUE(t.font_size_read()) << "the same size is no change";
    EXPECT_FALSE(t.dirty());
    // A changed size marks the theme dirty and clears the read flag, so the flag is checked before
    // the size is read again.
    t.set_font_size(13);
    EXPECT_TRUE(t.dirty());
    EXPECT_FALSE(t.font_size_read());
    EXPECT_EQ(t.font_size(), 13);
}

TEST(compiled_theme, the_face_and_the_option_word_make_it_stale_when_they_change) {
    compiled_theme t;
    EXPECT_EQ(t.font_face(), "Consolas");
    // Neither an empty face nor the name already in use counts as a change.
    t.set_font_face("");
    t.set_font_face("Consolas");
    EXPECT_FALSE(t.dirty());
    t.set_font_face("DejaVu Sans Mono");
    EXPECT_EQ(t.font_face(), "DejaVu Sans Mono");
    EXPECT_TRUE(t.dirty());

    // A second theme is needed because the first is already dirty, which would hide the effect of
    // the options.
    compiled_theme options;
    // -1 stands for no word stored yet, so going from -1 to 8 is no change. 0 is a real word, and
    // going from 8 to 0 is one.
    EXPECT_EQ(options.font_options(), -1);
    options.set_font_options(8);
    options.set_font_options(8);
    EXPECT_FALSE(options.dirty()) << "the first word stored is no change";
    options.set_font_options(0);
    EXPECT_TRUE(options.dirty());
}

TEST(compiled_theme, needs_reload_when_a_setting_a_rule_read_has_changed) {
    SP<settings> current(new settings);
    current->set_bool("popup_shadows", false);
    current->set("layout", value(std::string("wide")));
    compiled_theme t;
    // Each entry keeps the value a rule condition saw at compile time, and needs_reload() compares
    // it with the current setting.
    t.settings_used["popup_shadows"] = value(false);
    t.settings_used["layout"] = value(std::string("wide"));
    t.settings_used["absent_flag"] = value(false);
    t.settings_used["absent_text"] = value(std::string());
    t.settings_used["a_number"] = value(int64_t(3));
    EXPECT_FALSE(t.needs_reload(*current)) << "absent settings read as false and the empty text";

    current->set_bool("popup_shadows", true);
    EXPECT_TRUE(t.needs_reload(*current));
    // Put back first, so that the layout text is the only difference left for the next check.
    current->set_bool("popup_shadows", false);
    current->set("layout", value(std::string("narrow")));
    EXPECT_TRUE(t.needs_reload(*current));
    current->set("layout", value(std::string("wide")));
    current->set("a_number", value(int64_t(4)));
    EXPECT_FALSE(t.needs_reload(*current)) << "entries of other kinds are not compared";
}

TEST(compiled_theme, colour_variables_hold_one_css_value_each_and_a_later_definition_replaces) {
    compiled_theme t;
    // Two values in one definition are refused, and nothing is stored under the name.
    EXPECT_FALSE(t.define_color_variable("--two", "red blue"));
    EXPECT_FALSE(t.has_color_variable("--two"));
    EXPECT_EQ(t.parse_color_expression(""), nullptr);

    std::string text = "color(var(--base) a(50%))";
    ASSERT_TRUE(t.define_color_variable("--base", "#ff0000"));
    ASSERT_TRUE(t.define_color_variable("--faded", text));
    text.assign(text.size(), 'x'); // the theme keeps its own copy
    // Replacing --base leaves two variables, not three. --faded refers to it by name and is
    // resolved when evaluated, so it gives the new green at half alpha, 0x8000FF00, instead of the
    // old red.
    ASSERT_TRUE(t.define_color_variable("--base", "#00ff00"));
    EXPECT_EQ(t.color_variables().size(), 2u);

    const css_declaration* faded = *t.color_variables().find(substring("--faded"));
    EXPECT_EQ(faded->name, substring("--faded"));
    color c;
    ASSERT_TRUE(parse_css_color(faded->values[0], &t.color_variables(), c));
    EXPECT_EQ(c.to_rgba8(), rgba8{0x8000FF00});
}

TEST(compiled_theme, the_class_index_holds_one_word_classes_in_byte_order_keeping_rule_order) {
    compiled_theme t;
    for (const char* class_text : {"tab", "button", "tab label", "Button", "button"}) {
        theme_rule rule;
        rule.selector.class_text = class_text;
        t.rules.push_back(std::move(rule));
    }
    // The index holds pointers into rules, so it is built after the last push_back, which could
    // move the elements.
    t.build_class_index();
    // Upper case sorts before lower case in byte order, so "Button" comes first. The two "button"
    // rules keep their order, 1 before 4, and "tab label" is left out for its space.
    const std::vector<const theme_rule*> expected = {&t.rules[3], &t.rules[1], &t.rules[4], &t.rules[0]};
    EXPECT_EQ(t.class_index, expected);
}

} // namespace
