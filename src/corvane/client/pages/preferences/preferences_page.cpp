// The preferences page: its snapshots and saving, its messages and its render.
#include "corvane/client/pages/preferences/preferences_page.h"
#include "corvane/browse/effects/app_effect.h"
#include "corvane/client/messages/page_posts.h"
#include "corvane/client/messages/repo_client_message.h"
#include "corvane/client/pages/preferences/preference_tables.h"
#include "corvane/client/pages/preferences/preference_widgets.h"
#include "platform/pixel_snap.h"
#include "platform/px_shell.h"
#include "platform/window/key_binding.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/builders/containers/context_variable_builder.h"
#include "ui/builders/containers/linear_container_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/containers/scrollable_container.h"
#include "ui/builders/containers/simple_container_builders.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/controls/label_builders.h"
#include "ui/builders/controls/tab_builders.h"
#include "ui/builders/lists/table_builder.h"
#include "ui/builders/panes/split_container.h"
#include "ui/controls/containers/linear_container_control.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/settings_loader/settings_loader.h"

namespace {

// In the order they are taken and written.
const char* const saved_files[] = {"Diff.velvane-settings", "Commit Message.velvane-settings",
                                   "Preferences.velvane-settings"};

constexpr const char* spell_checking_page = "https://www.quillon-editor.org/docs/spell_checking.html";

// Null without an environment, or when the environment has no loader. Callers test for it, and the
// page then works without settings.
settings_loader* loader_of(text_control_environment* environment) {
    return environment ? environment->settings_files : nullptr;
}

std::unique_ptr<linear_container_builder> column(const char* theme_class) {
    auto c = std::make_unique<linear_container_builder>(linear_container_control::column);
    c->theme_class = theme_class;
    return c;
}

std::unique_ptr<themed_container_builder> themed(const char* theme_class,
                                                 std::unique_ptr<control_builder> child) {
    auto t = std::make_unique<themed_container_builder>(std::move(child));
    t->theme_class = theme_class;
    return t;
}

// Null means there is nothing to add, and render then leaves the block out. The "dictionary" key
// gets a block even without help text, because its link is added below.
std::unique_ptr<control_builder> help_block(const std::string& key) {
    const std::string help = preference_help_text(key);
    if (help.empty() && key != "dictionary")
        return nullptr;
    auto block = column(nullptr);
    size_t start = 0;
    while (start < help.size()) {
        size_t end = help.find('\n', start);
        // The end moves past the newline, so each label keeps its own. For "a\nb" the first pass
        // takes two characters, "a" and the newline, and the second starts at 2 and takes "b". A
        // final newline adds no empty label.
        end = end == std::string::npos ? help.size() : end + 1;
        auto line = std::make_unique<label_builder>(help.substr(start, end - start));
        line->theme_class = "preference_help_text_label";
        auto holder = column(nullptr);
        holder->add_expanding(std::move(line));
        block->add(std::move(holder));
        start = end;
    }
    if (key == "dictionary") {
        auto link = std::make_unique<link_label_builder>(std::string("See: ") + spell_checking_page,
                                                         [] { px_shell_open(spell_checking_page); });
        link->theme_class = "label_control preference_help_text_label";
        block->add(std::move(link));
    }
    return block;
}

// Picks the widget by the first rule that fits: a fixed set of choices, then text for strings and
// integers, then radio boxes for booleans. A preference that accepts both a string and a boolean
// therefore gets the text field.
std::unique_ptr<control_builder> preference_widget(const pref_type_data& pref, const value& current,
                                                   const SP<settings>& values, const settings* preferences,
                                                   text_control_environment* environment) {
    const std::vector<std::string> choices = preference_choices(pref.name);
    if (!choices.empty()) {
        std::vector<std::string> options;
        // Both renderers match the current value by caption, so the raw choices are converted
        // first.
        for (const std::string& choice : choices)
            options.push_back(preference_value_caption(pref, choice));
        // Five choices still become radio boxes and six become a text field with a list. A path
        // takes the text field whatever the count, since only that one offers browsing.
        if (options.size() >= 6 || is_path_preference(pref.name))
            return render_text_input(pref, current, options, values, preferences, environment);
        return render_radio_boxes(pref, current, options, values, preferences);
    }
    if (pref.accepts(value_kind::string) || pref.accepts(value_kind::integer))
        return render_text_input(pref, current, {}, values, preferences, environment);
    if (pref.accepts(value_kind::boolean)) {
        // The order fixes the indices: 0 stands for true and 1 for false.
        const std::vector<std::string> options = {preference_value_caption(pref, "true"),
                                                  preference_value_caption(pref, "false")};
        return render_radio_boxes(pref, current, options, values, preferences);
    }
    // For a type none of the rules covers, render still shows the title and any help, but no
    // widget.
    return nullptr;
}

} // namespace

// The environment is kept as a plain pointer and used again by the destructor, so it must outlive
// the page. Without a loader the snapshots stay empty.
preferences_page::preferences_page(text_control_environment* environment) : environment_(environment) {
    if (settings_loader* files = loader_of(environment_)) {
        for (const char* file : saved_files)
            snapshots_.push_back(files->load(file)->to_value());
    }
}

// Edits not yet written by flush are written here.
preferences_page::~preferences_page() {
    save();
}

void preferences_page::save() {
    settings_loader* files = loader_of(environment_);
    if (!files)
        return;
    // snapshots_ and saved_files are matched by index, so the snapshots must be taken in the order
    // of that array.
    for (size_t i = 0; i < snapshots_.size(); ++i) {
        value now = files->load(saved_files[i])->to_value();
        // The comparison is by value, not by whether an edit took place: a setting changed and
        // then set back causes no write.
        if (now.equals(snapshots_[i]))
            continue;
        // A failed write is reported by the loader; the other files are still saved.
        files->save(saved_files[i]);
        // The new values become the baseline, so a flush followed by the destructor does not write
        // the same change twice.
        snapshots_[i] = std::move(now);
    }
}

// A payload of another page's type is ignored; otherwise the visit picks the overload of on for
// the message held.
void preferences_page::update(const repo_client_context&, repo_client_changes&,
                              std::vector<app_effect>* effects, const page_posts&,
                              repo_client_message&& message) {
    if (auto* m = std::get_if<preferences_page_message>(&message.payload))
        std::visit([&](auto& kind) { on(kind, effects); }, *m);
}

void preferences_page::on(preferences_messages::close_window&, std::vector<app_effect>* effects) {
    if (effects)
        effects->push_back({close_window_effect{}});
}

// section_ indexes the section table in render, so a number outside 0 to preferences_section_count
// - 1 is dropped and the present section stays.
void preferences_page::on(preferences_messages::show_section& m, std::vector<app_effect>*) {
    const int32_t section = int32_t(m.section);
    if (section >= 0 && section < preferences_section_count)
        section_ = section;
}

// Builds the page from section_ and the loader's current values and changes no member. Clicks
// travel as posted messages to update, and a later render shows their result; edits in the widgets
// go directly to the settings objects.
std::unique_ptr<control_builder> preferences_page::render(const repo_client_context&,
                                                          const repo_client_changes&,
                                                          const page_posts& posts) const {
    // Copied because the actions below run after this call, when the reference to posts may no
    // longer be valid. It may be empty, so each action tests it before calling.
    const auto post = posts.preferences;
    auto table = std::make_unique<table_builder>(
        preferences_section_count, [](uint64_t row, bool) -> std::unique_ptr<control_builder> {
            auto label = std::make_unique<header_label_builder>(preference_section(int32_t(row)).title);
            label->theme_class = "preferences_section_label";
            return label;
        });
    table->theme_class = "preferences_section_table";
    table->row_class = "preferences_section_table_row table_row";
    // The selection is derived from section_ at each render, so the highlighted row and the rows
    // on the right agree.
    table->selection.add_range(section_, section_ + 1);
    // The cursor is checked before the cast, so a negative one, as with no row chosen, posts
    // nothing.
    table->on_selection_changed = [post](int32_t cursor, const index_set&) {
        if (post && cursor >= 0 && cursor < preferences_section_count)
            post(preferences_messages::show_section{preferences_page_section(cursor)});
    };
    auto left = themed("preferences_panel_left",
                       std::make_unique<scroll_area_builder>(std::make_unique<scrollable_container_builder>(
                           themed("preferences_overlay_left", std::move(table)))));

    auto rows = column(nullptr);
    settings_loader* files = loader_of(environment_);
    const preference_section_items& shown = preference_section(section_);
    // Without a loader the right side has no rows, but the section list and the Close button are
    // still built.
    if (files) {
        const SP<settings> preferences = files->load("Preferences.velvane-settings");
        for (const char* key : shown.keys) {
            // A key with no known type is skipped whole, title and help included.
            const std::optional<pref_type_data> pref = preference_type(key);
            if (!pref)
                continue;
            // The file depends on both the key and the section, so the object being edited may
            // differ from preferences, which is passed along for working out defaults.
            const SP<settings> values = files->load(preference_file_of(key, section_));
            // Only a key among the file's own members counts as set. Otherwise current is a null
            // value, which gives a text field with no text and the default as its placeholder.
            const value* own = values->to_value().members().count(key) ? values->get(key) : nullptr;
            const value current = own ? *own : value();
            auto wrapper = column("preference_wrapper");
            auto title = std::make_unique<label_builder>(preference_title(key));
            title->theme_class = "label_control preference_title_label";
            wrapper->add(std::move(title));
            if (std::unique_ptr<control_builder> help = help_block(key))
                wrapper->add(std::move(help));
            if (std::unique_ptr<control_builder> widget =
                    preference_widget(*pref, current, values, preferences.get(), environment_))
                wrapper->add(std::move(widget));
            rows->add(std::move(wrapper));
        }
    }
    auto area = std::make_unique<scroll_area_builder>(
        std::make_unique<scrollable_container_builder>(themed("preferences_overlay_right", std::move(rows))));
    auto buttons = column("preferences_buttons_container");
    buttons->add_expanding(std::make_unique<aligned_container_builder>(
        std::make_unique<button_builder>("Close", std::function<void()>([post] {
                                             if (post)
                                                 post(preferences_messages::close_window{});
                                         }))));
    area->bottom_part = std::move(buttons);
    // The section number serves as the key, so a keyed reconcile can tell one section's area from
    // another's instead of carrying controls over between them.
    auto right = themed("preferences_panel_right", with_key(section_, std::move(area)));

    auto split =
        std::make_unique<split_container_builder>(ui_scaled(200), value(), std::move(left), std::move(right));
    auto page = std::make_unique<tab_navigation_builder>(themed("preferences_page", std::move(split)));
    auto context = std::make_unique<context_variable_builder>(std::move(page), [](context_variable_map&) {});
    // Answers for the "preferences" key alone. The rule is still evaluated against true, so one
    // that requires the value to be false does not hold here.
    context->answer_context = [](const context_rule& query) {
        return query.key == "preferences" && context_rule_holds(query, value(true));
    };
    return context;
}
