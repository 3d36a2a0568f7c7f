// The shipped packages under the program's own loader on the headless platform: every menu, key
// binding, pointer binding and palette file loads under "Linux" without an error, names only
// commands the application and a repository window have, shows a caption for each menu command,
// and binds no keys or button twice in one context; the palette has a row for every command of the
// main menu and lists in a repository window what is enabled there.
#include "corvane/app/startup/app_loader.h"

#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "corvane/app/shell/main_application.h"
#include "corvane/app/support/application_fixture.h"
#include "corvane/app/windows/root_control.h"
#include "corvane/app_core/command_line/command_line.h"
#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/diff/hunk/hunk_actions_handler.h"
#include "corvane/diff/merge/merge_container.h"
#include "corvane/lexed/display/lexed_diff.h"
#include "corvane/lexed/merge/merge_lines.h"
#include "corvane/palette/commands/command_loader.h"
#include "corvane/views/commit/commit_message_view.h"
#include "platform/menu/menu_parse.h"
#include "platform/px_dialog.h"
#include "platform/px_event.h"
#include "platform/px_headless.h"
#include "platform/px_window.h"
#include "platform/window/command_string.h"
#include "platform/window/key_binding_table.h"
#include "platform/window/pointer_binding.h"
#include "render/support/texture_reads.h"
#include "support/git_fixture.h"
#include "support/log_capture.h"
#include "support/loop_pump.h"
#include "text/buffer/spelling/dictionary_manager.h"
#include "text/buffer/spelling/spell_checker.h"
#include "text/builders/palette/command_palette_control.h"
#include "text/builders/palette/multi_step_input_control.h"
#include "text/syntax/loading/syntax_loader.h"
#include "text/view/control/skyline_text_control.h"
#include "text/view/environment/text_control_environment.h"
#include "ui/controls/tree/control.h"
#include "ui/controls/tree/focus.h"
#include "ui/resources/values/load_value_operation.h"
#include "ui/widgets/filter/filter_source.h"
#include "ui/widgets/scroll/scroll_bar_control.h"
#include "ui/widgets/scroll/scroll_target.h"
#include "ui/widgets/toggles/checkbox_control.h"
#include "ui/window/factory/default_window_factory.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace {

// A scroll source that never moves, for a scroll bar asked only for its commands.
class idle_scroll_source : public scroll_data_source {
public:
    void subscribe(subscriber*) override {}
    void unsubscribe(subscriber*) override {}
    void scroll_to(vec2, bool, bool) override {}
    vec2 scroll_offset(bool) override { return {0, 0}; }
    vec2 content_size() override { return {100, 100}; }
    vec2 viewport_size() override { return {100, 100}; }
    vec2 line_step() override { return {8, 18}; }
    void bar_hover_changed(scroll_bar_control*, bool) override {}
};

namespace fs = std::filesystem;
using test_support::write_file;

const fs::path shipped = CORVANE_SOURCE_DIR "/res";

// Every shipped file whose name ends with the suffix, by its path inside res/.
std::vector<fs::path> shipped_files(const std::string& suffix) {
    std::vector<fs::path> out;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(shipped)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file() && name.size() > suffix.size() && name.ends_with(suffix))
            out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The file's JSON; a test failure and null when it does not parse.
value read_shipped(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    json_parse_result parsed = parse_json(substring(text.str()));
    EXPECT_TRUE(parsed.ok()) << path << ": " << (parsed.error ? parsed.error->message : "");
    return std::move(parsed.document);
}

std::string command_name(const std::string& text) {
    std::string name;
    value args;
    EXPECT_TRUE(split_command_string(substring(text), name, args)) << text;
    return name;
}

// Entries of the array and of every "children" below them.
size_t entry_count(const value& entries) {
    size_t count = 0;
    if (!entries.is_array())
        return 0;
    for (const value& entry : entries.elements()) {
        ++count;
        if (entry.is_object()) {
            const auto children = entry.members().find("children");
            if (children != entry.members().end())
                count += entry_count(children->second);
        }
    }
    return count;
}

size_t item_count(const menu_item_t& root) {
    size_t count = 0;
    for (const menu_item_t& child : root.children)
        count += 1 + item_count(child);
    return count;
}

struct menu_command {
    std::string file;
    std::string caption;
    std::string mnemonic;
    std::string command;
};

void collect_commands(const std::string& file, const menu_item_t& root, std::vector<menu_command>& out) {
    for (const menu_item_t& item : root.children) {
        if (item.command && *item.command)
            out.push_back(
                {file, item.caption ? item.caption : "", item.mnemonic ? item.mnemonic : "", item.command});
        collect_commands(file, item, out);
    }
}

void each_control(control& root, const std::function<void(control&)>& visit) {
    visit(root);
    for (control* child = root.first_child(); child; child = child->next_sibling())
        each_control(*child, visit);
}

// The command text of every entry of the menu and its submenus.
void collect_command_texts(const menu_item_t& root, std::set<std::string>& out) {
    for (const menu_item_t& item : root.children) {
        if (item.command && *item.command)
            out.insert(item.command);
        collect_command_texts(item, out);
    }
}

// The first command of that name a control of the window offers, else the application's.
command* find_in_window(window& w, main_application& app, const std::string& name) {
    command* found = nullptr;
    each_control(*w.get_root_control(), [&](control& c) {
        if (!found)
            found = c.find_command(substring(name));
    });
    return found ? found : app.find_command(substring(name));
}

// The palette's rows as it shows them, hints included.
std::vector<std::string> palette_rows(multi_step_input_control& palette) {
    std::vector<std::string> rows;
    if (value_filter_source* source = palette.steps().list())
        for (int32_t row = 0; row < source->row_count(); ++row)
            rows.push_back(source->row_entry(row).display_text().to_string());
    return rows;
}

bool same_keys(const key_binding& a, const key_binding& b) {
    if (a.key_count != b.key_count)
        return false;
    for (int32_t i = 0; i < a.key_count; ++i) {
        const keystroke& x = a.keys[i];
        const keystroke& y = b.keys[i];
        if (x.key_code != y.key_code || x.modifiers != y.modifiers || x.character != y.character)
            return false;
    }
    return true;
}

bool same_context(const key_binding& a, const key_binding& b) {
    if (a.context.size() != b.context.size())
        return false;
    for (size_t i = 0; i < a.context.size(); ++i) {
        const context_rule& x = a.context[i];
        const context_rule& y = b.context[i];
        if (x.key != y.key || x.op != y.op || !x.operand.equals(y.operand) || x.match_all != y.match_all)
            return false;
    }
    return true;
}

class shipped_packages_test : public app_window_test {
protected:
    void SetUp() override {
        app_window_test::SetUp();
        px_headless_clear_dialogs();
        fs::create_directories(dir / "data/Packages/User");
        fs::create_directories(dir / "state");
        app_loader_setup setup;
        setup.config.shipped_packages_path = shipped.string();
        setup.config.data_path = dir / "data";
        setup.config.user_packages_path = dir / "data/Packages";
        setup.config.cache_path = dir / "cache";
        setup.state_directory = dir / "state";
        setup.line = &line;
        loader = std::make_unique<app_loader>(std::move(setup));
        loader->set_window_factory(std::make_unique<default_window_factory>(
            &loader->key_bindings(), &loader->pointer_bindings(), &loader->scroll_bar_pointer_bindings()));
        // The loader's factory installed the dialog windows again.
        px_set_dialog_box_hook(unexpected_box);
        loader->set_timers(std::make_unique<work_queue_timer_scheduler>(px_main_queue));
        ASSERT_TRUE(loader->start());
        ASSERT_TRUE(test_support::pump_until([&] { return loader->application() != nullptr; }));
    }
    // A read still running when its tab goes would answer into a queue nobody drains, keeping
    // what it holds (the pages, and through them the theme) alive past the test.
    void wait_for_tabs() {
        if (!loader || !loader->application())
            return;
        test_support::pump_until([&] {
            for (window* w : loader->application()->windows()) {
                root_control* root = main_application::root_control_of(w);
                if (!root)
                    continue;
                for (const SP<repo_client_control>& tab : root->tabs()) {
                    repository_service* service = tab->service().repository_service();
                    if (!tab->model().is_ready() || (service && service->rescan_running()))
                        return false;
                }
            }
            return true;
        });
    }
    void TearDown() override {
        wait_for_tabs();
        if (loader && loader->application()) {
            for (window* w : std::vector<window*>(loader->application()->windows()))
                w->close();
        }
        for (int i = 0; i < 10; ++i)
            px_pump_message_loop(5);
        EXPECT_TRUE(test_support::wait_for_texture_reads());
        loader.reset();
        px_headless_clear_dialogs();
        app_window_test::TearDown();
    }

    // Every shipped menu as the program reads it by name, with what its reading logged.
    std::map<std::string, menu_item_t> load_menus(std::vector<std::string>& logged) {
        std::map<std::string, menu_item_t> menus;
        for (const fs::path& path : shipped_files(".velvane-menu")) {
            const std::string name = path.filename().string();
            if (menus.count(name))
                continue;
            test_support::log_capture log;
            value merged;
            EXPECT_TRUE(load_resource_values(substring(name), &loader->resources(), merged)) << name;
            menus[name] = load_menu(merged, arena);
            for (const std::string& line : log.lines())
                logged.push_back(name + ": " + line);
        }
        return menus;
    }

    test_support::temp_dir dir;
    command_line line;
    // A test's repository goes only after TearDown closed its tab: removed under a tab still
    // loading (a test that stopped early), it fails that tab's rescan with an error box.
    std::unique_ptr<test_support::git_repository> repo;
    std::unique_ptr<app_loader> loader;
    memory_arena arena{4096, 4096};
};

TEST_F(shipped_packages_test, an_unexpected_box_fails_the_test_instead_of_waiting_for_an_answer) {
    // Without a scripted answer the box would open a dialog window that nothing answers here.
    EXPECT_NONFATAL_FAILURE(px_show_error_message(nullptr, "The work tree /gone does not exist"),
                            "The work tree /gone does not exist");
}

TEST_F(shipped_packages_test, every_menu_and_binding_file_loads_without_an_error_under_linux) {
    // The start-up read the bindings and the main menu: an error would have shown a box or a log line.
    EXPECT_TRUE(px_headless_dialogs_shown().empty());

    std::vector<std::string> logged;
    const std::map<std::string, menu_item_t> menus = load_menus(logged);
    EXPECT_TRUE(logged.empty()) << logged.front();
    ASSERT_TRUE(menus.count("Main.velvane-menu"));
    EXPECT_GE(menus.size(), 30u);
    // The platform filter keeps every shipped entry: none of them is for another system.
    for (const fs::path& path : shipped_files(".velvane-menu")) {
        const value raw = read_shipped(path);
        ASSERT_TRUE(raw.is_array()) << path;
        EXPECT_EQ(item_count(menus.at(path.filename().string())), entry_count(raw)) << path;
    }
    const menu_item_t& bar = loader->main_menu().main_menu();
    EXPECT_EQ(item_count(bar), item_count(menus.at("Main.velvane-menu")));

    // Every binding of every file reached the tables: none was rejected, and none replaced another
    // with the same keys and context.
    size_t keys = 0, pointers = 0, scroll_bar = 0;
    for (const fs::path& path : shipped_files(".velvane-keymap"))
        keys += read_shipped(path).elements().size();
    for (const fs::path& path : shipped_files(".velvane-mousemap")) {
        const size_t n = read_shipped(path).elements().size();
        (path.filename() == "Scroll Bar.velvane-mousemap" ? scroll_bar : pointers) += n;
    }
    EXPECT_GT(keys, 0u);
    EXPECT_EQ(loader->key_bindings().bindings.size(), keys);
    EXPECT_EQ(loader->pointer_bindings().bindings.size(), pointers);
    EXPECT_EQ(loader->scroll_bar_pointer_bindings().bindings.size(), scroll_bar);
}

TEST_F(shipped_packages_test, no_two_bindings_share_their_keys_and_context_or_their_button) {
    const std::vector<key_binding>& bindings = loader->key_bindings().bindings;
    // Each binding parsed alone, so that one the table replaced is still seen.
    std::vector<key_binding> each;
    for (const fs::path& path : shipped_files(".velvane-keymap")) {
        const value file = read_shipped(path);
        for (const value& entry : file.elements()) {
            key_binding_table one;
            value single = value::make_array();
            single.elements().push_back(entry);
            parse_key_bindings(one, single);
            ASSERT_EQ(one.bindings.size(), 1u) << path;
            each.push_back(one.bindings[0]);
        }
    }
    ASSERT_FALSE(bindings.empty());
    for (size_t i = 0; i < each.size(); ++i)
        for (size_t j = i + 1; j < each.size(); ++j)
            EXPECT_FALSE(same_keys(each[i], each[j]) && same_context(each[i], each[j]))
                << each[i].command_text << " and " << each[j].command_text;

    for (const pointer_binding_table* table :
         {&loader->pointer_bindings(), &loader->scroll_bar_pointer_bindings()}) {
        for (size_t i = 0; i < table->bindings.size(); ++i)
            for (size_t j = i + 1; j < table->bindings.size(); ++j) {
                const pointer_binding& a = table->bindings[i];
                const pointer_binding& b = table->bindings[j];
                EXPECT_FALSE(a.button == b.button && a.count == b.count && a.modifiers == b.modifiers)
                    << a.press_command_text.value_or("") << " and " << b.press_command_text.value_or("");
            }
    }
}

TEST_F(shipped_packages_test, menus_show_the_usual_key_of_a_command_bound_to_several) {
    // The shortcut beside an entry is the command's last binding; the others come first.
    const struct {
        const char* command;
        const char* shown;
    } cases[] = {
        {"refresh", "F5"},
        {"next_tab", "Ctrl+Tab"},
        {"prev_tab", "Ctrl+Shift+Tab"},
        {"navigate_back", "Alt+Left"},
        {"navigate_forward", "Alt+Right"},
        {R"(commit {"mode": "commit"})", "Ctrl+Enter"},
        {"undo", "Ctrl+Z"},
        {"redo", "Ctrl+Shift+Z"},
        {"close_tab", "Ctrl+W"},
    };
    for (const auto& c : cases) {
        const key_binding* binding = find_key_binding_for_command(loader->key_bindings(), c.command);
        ASSERT_TRUE(binding) << c.command;
        EXPECT_EQ(keystroke_text(binding->keys, binding->keys + binding->key_count), c.shown) << c.command;
    }
}

TEST_F(shipped_packages_test, menu_entries_have_captions_that_hold_their_access_keys) {
    std::vector<std::string> logged;
    std::vector<menu_command> commands;
    for (const auto& [name, root] : load_menus(logged))
        collect_commands(name, root, commands);
    ASSERT_FALSE(commands.empty());
    for (const menu_command& c : commands) {
        EXPECT_FALSE(c.caption.empty()) << c.file << ": " << c.command;
        EXPECT_NE(c.caption, "-") << c.file << ": a separator with the command " << c.command;
        if (!c.mnemonic.empty()) {
            EXPECT_NE(c.caption.find(c.mnemonic), std::string::npos) << c.file << ": " << c.caption;
        }
    }
    // The headings of the bar: each with its own access letter.
    std::set<std::string> letters;
    for (const menu_item_t& heading : loader->main_menu().main_menu().children) {
        ASSERT_TRUE(heading.mnemonic) << heading.caption;
        EXPECT_TRUE(letters.insert(heading.mnemonic).second) << heading.caption;
        EXPECT_FALSE(heading.children.empty()) << heading.caption;
    }
    // Within each menu and submenu of the bar a letter picks one entry: a repeated letter (in
    // either case) would only cycle between its entries.
    const std::function<void(const menu_item_t&)> unique_letters = [&](const menu_item_t& menu) {
        std::map<char, std::string> taken;
        for (const menu_item_t& item : menu.children) {
            if (item.mnemonic && *item.mnemonic) {
                const char letter = char(std::tolower(static_cast<unsigned char>(item.mnemonic[0])));
                const auto [at, fresh] = taken.emplace(letter, item.caption ? item.caption : "");
                EXPECT_TRUE(fresh) << (menu.caption ? menu.caption : "") << ": " << item.caption << " and "
                                   << at->second << " share " << letter;
            }
            unique_letters(item);
        }
    };
    for (const menu_item_t& heading : loader->main_menu().main_menu().children)
        unique_letters(heading);
}

TEST_F(shipped_packages_test, every_menu_and_binding_command_is_one_a_repository_window_has) {
    repo = std::make_unique<test_support::git_repository>();
    repo->write("a.txt", "one\n");
    repo->commit_all("first");
    repo->write("a.txt", "one\ntwo\n");
    main_application& app = *loader->application();
    ASSERT_TRUE(app.open_repository(repo->path(), true));
    window* w = app.windows().at(0);
    // The page's commands arrive with its first render.
    ASSERT_TRUE(test_support::pump_until([&] {
        bool found = false;
        each_control(*w->get_root_control(), [&](control& c) { found = found || c.find_command("refresh"); });
        return found;
    }));

    // What only the widgets of a commit's diff and of forms carry, asked of such widgets made here.
    auto hunk = std::make_shared<hunk_actions_handler>();
    std::vector<std::unique_ptr<command>> hunk_commands;
    hunk->create_commands(hunk_commands);
    SP<checkbox_control> box = make_sp<checkbox_control>();
    // The scroll-bar pointer map's commands are a scroll bar's: asked of one made here, since the
    // window shows none while its content fits.
    idle_scroll_source scrolled;
    SP<scroll_bar_control> bar = make_sp<scroll_bar_control>(&scrolled, 0);
    // The merge tool's own menus name its commands: asked of a tool made here on a small merge.
    auto merge = std::make_shared<lexed_merge>();
    build_merge_lines(*merge, substring("a\n"), substring("b\n"), substring("c\n"), encoding_utf8,
                      loader->text_environment()->syntax_loader->plain_text());
    merge_tool_arguments tool_arguments;
    tool_arguments.merge = merge;
    tool_arguments.environment = loader->text_environment();
    SP<control> merge_tool = merge_container_builder(tool_arguments).create();
    ASSERT_TRUE(merge_tool);
    const auto registered = [&](const std::string& name) {
        if (app.find_command(substring(name)) || box->find_command(substring(name)) ||
            bar->find_command(substring(name)) || merge_tool->find_command(substring(name)))
            return true;
        for (const std::unique_ptr<command>& c : hunk_commands)
            if (name == c->name())
                return true;
        bool found = false;
        each_control(*w->get_root_control(),
                     [&](control& c) { found = found || c.find_command(substring(name)) != nullptr; });
        return found;
    };

    std::vector<std::string> logged;
    std::vector<menu_command> commands;
    for (const auto& [name, root] : load_menus(logged))
        collect_commands(name, root, commands);
    std::vector<std::pair<std::string, std::string>> named; // where, command name
    for (const menu_command& c : commands)
        named.emplace_back(c.file, command_name(c.command));
    for (const key_binding& binding : loader->key_bindings().bindings)
        named.emplace_back("Default.velvane-keymap", command_name(binding.command_text));
    for (const pointer_binding_table* table :
         {&loader->pointer_bindings(), &loader->scroll_bar_pointer_bindings()}) {
        for (const pointer_binding& binding : table->bindings) {
            for (const std::optional<std::string>& text : {binding.command_text, binding.press_command_text})
                if (text)
                    named.emplace_back("mousemap", command_name(*text));
        }
    }
    for (const fs::path& path : shipped_files(".velvane-commands")) {
        const value file = read_shipped(path);
        for (const value& entry : file.elements())
            named.emplace_back(path.filename().string(), entry.members().at("command").string_value());
    }
    ASSERT_FALSE(named.empty());
    std::set<std::string> missing;
    for (const auto& [where, name] : named)
        if (!registered(name))
            missing.insert(where + ": " + name);
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string all;
        for (const std::string& m : missing)
            all += m + "\n";
        return all;
    }();
}

TEST_F(shipped_packages_test, every_palette_entry_loads_and_every_main_menu_command_has_one) {
    command_loader* loader_commands = loader->commands();
    ASSERT_TRUE(loader_commands);
    ASSERT_TRUE(test_support::pump_until([&] { return !loader_commands->loading(); }));
    // Every entry of every file is listed under Linux: none was dropped by its platform or its form.
    size_t raw = 0;
    for (const fs::path& path : shipped_files(".velvane-commands")) {
        const value file = read_shipped(path);
        ASSERT_TRUE(file.is_array()) << path;
        raw += file.elements().size();
    }
    ASSERT_GT(raw, 0u) << "the program ships no palette rows";
    EXPECT_EQ(loader_commands->entries().size(), raw);

    std::set<std::string> listed; // command texts
    std::map<std::string, int> captions;
    for (const command_entry& e : loader_commands->entries()) {
        listed.insert(e.command_text.to_string());
        ++captions[e.caption.to_string()];
    }
    // The host adds the about window's row itself.
    listed.insert("show_about_window");
    for (const auto& [caption, count] : captions)
        EXPECT_EQ(count, 1) << "two rows read \"" << caption << "\"";

    // The palette offers what the menu bar offers, except the palette itself.
    std::set<std::string> main_menu;
    collect_command_texts(loader->main_menu().main_menu(), main_menu);
    ASSERT_GT(main_menu.size(), 50u);
    main_menu.erase("show_command_palette");
    // An item that opens the palette at a command's first step ("Go to Branch…") is that command's.
    const std::string palette_at = "show_command_palette {\"command\": \"";
    for (std::string text : main_menu) {
        if (text.rfind(palette_at, 0) == 0)
            text = text.substr(palette_at.size(), text.find('"', palette_at.size()) - palette_at.size());
        EXPECT_TRUE(listed.count(text)) << "no palette row runs " << text;
    }
}

TEST_F(shipped_packages_test, the_palette_of_a_repository_window_lists_the_commands_enabled_there) {
    repo = std::make_unique<test_support::git_repository>();
    repo->write("a.txt", "one\n");
    repo->commit_all("first");
    repo->write("a.txt", "one\ntwo\n");
    main_application& app = *loader->application();
    ASSERT_TRUE(app.open_repository(repo->path(), true));
    window* w = app.windows().at(0);
    repo_client_control* tab = main_application::current_tab(w);
    ASSERT_TRUE(test_support::pump_until([&] { return tab->model().is_ready(); }));
    ASSERT_TRUE(test_support::pump_until([&] { return !loader->commands()->loading(); }));
    ASSERT_TRUE(test_support::pump_until([&] { return find_in_window(*w, app, "refresh") != nullptr; }));
    wait_for_tabs();

    command* show = find_in_window(*w, app, "show_command_palette");
    ASSERT_TRUE(show);
    show->run(value(), context_variable_map());
    multi_step_input_control* palette = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        each_control(*w->get_root_control(), [&](control& c) {
            if (auto* found = dynamic_cast<multi_step_input_control*>(&c))
                palette = found;
        });
        return palette && palette->list();
    })) << "the palette did not open";
    const std::vector<std::string> rows = palette_rows(*palette);
    const std::set<std::string> shown(rows.begin(), rows.end());
    // Far more than the host's about row; what a repository with a changed file offers.
    EXPECT_GT(rows.size(), 60u);
    for (const char* expected :
         {"Stage All\tgit add --all", "Create Branch…", "Create Tag…", "Checkout…\tgit checkout",
          "Stash Changes…\tgit stash", "Add Remote…", "Git Configuration…\tgit config", "New Tab",
          "Open Repository…", "Clone Repository…", "New Repository…", "Preferences", "Release Notes",
          "Refresh", "Side Bar Layout: Both as Columns", about_palette_caption})
        EXPECT_TRUE(shown.count(expected)) << "no row \"" << expected << "\"";
    // Nothing to act on, so not offered: nothing staged, no remote, no stash, no conflict, no Git
    // Flow, no merge tool, no file, commit or hunk in focus.
    for (const char* absent :
         {"Commit…", "Fetch…\tgit fetch", "Pull…\tgit pull", "Drop Stash…", "Mark All as Resolved",
          "Git Flow: Start Feature…", "Take Ours", "Stage File", "Edit Commit Contents", "Cherry Pick Hunk",
          "Stage Untracked Files",
          // Rows of the context menus: their context is not in focus here.
          "Move Commit Up", "Copy Commit Hash", "Copy Commit Message", "Copy Branch Name",
          "Hide All Refs at This Commit", "Open Remote URL", "Open File\tIn the editor", "Open in Merge Tool",
          "Resolve Using Ours", "Cherry Pick This File's Change", "Revert This File's Change",
          "Checkout Local Branch of Remote Branch", "Save and Stage\tThe merged file",
          "Save without Staging\tThe merged file"})
        EXPECT_FALSE(shown.count(absent)) << "the row \"" << absent << "\" is offered with nothing to act on";
}

// The commit message and base-file settings name the English dictionary; the shipped package
// supplies it from the system's Hunspell dictionary.
TEST_F(shipped_packages_test, the_english_dictionary_the_settings_name_is_shipped) {
    DictionaryManager* dictionaries = loader->text_environment()->dictionary_manager;
    ASSERT_NE(dictionaries, nullptr);
    const SP<SpellChecker> english = dictionaries->get_dictionary("Packages/Language - English/en_US.dic");
    ASSERT_TRUE(english);
    for (const std::u32string word : {U"repository", U"commit", U"merged"})
        EXPECT_TRUE(english->check(u32_range(word)));
    for (const std::u32string word : {U"reposittory", U"comit"})
        EXPECT_FALSE(english->check(u32_range(word)));
}

TEST_F(shipped_packages_test, the_shipped_keys_edit_the_commit_message) {
    repo = std::make_unique<test_support::git_repository>();
    repo->write("a.txt", "one\n");
    repo->commit_all("first");
    repo->write("a.txt", "two\n");
    main_application& app = *loader->application();
    ASSERT_TRUE(app.open_repository(repo->path(), true));
    window* w = app.windows().at(0);
    commit_message_control* message = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        each_control(*w->get_root_control(), [&](control& c) {
            if (auto* found = dynamic_cast<commit_message_control*>(&c))
                message = found;
        });
        return message != nullptr;
    }));
    px_window_t* native = w->native_window();
    px_activate_window(native);
    ASSERT_TRUE(test_support::pump_until([&] { return px_window_has_focus(native); }));
    focus(*message);
    ASSERT_TRUE(is_focused(*message));
    const auto key = [&](int32_t code, uint32_t modifiers = 0) {
        px_headless_key(native, code, true, modifiers);
        px_headless_key(native, code, false, modifiers);
        pump();
    };
    const auto text = [&] { return static_cast<skyline_text_control*>(message)->text(); };

    // Enter breaks the line; Backspace, Left and Ctrl+Z edit and undo.
    px_headless_text(native, "ab");
    key(px_key_enter);
    px_headless_text(native, "cd");
    pump();
    EXPECT_EQ(text(), "ab\ncd");
    key(px_key_backspace);
    key(px_key_left);
    px_headless_text(native, "x");
    pump();
    EXPECT_EQ(text(), "ab\nxc");
    key('a', px_mod_ctrl);
    px_headless_text(native, "z");
    pump();
    EXPECT_EQ(text(), "z");
    key('z', px_mod_ctrl);
    EXPECT_EQ(text(), "ab\nxc");
    // The repository goes with the test: the tab's reads end first.
    wait_for_tabs();
    for (window* open : std::vector<window*>(app.windows()))
        open->close();
    pump();
}

// Escape closes the Preferences window as it closes the other dialogs.
TEST_F(shipped_packages_test, escape_closes_the_preferences_window) {
    main_application& app = *loader->application();
    app.open_preferences();
    window* preferences = nullptr;
    ASSERT_TRUE(test_support::pump_until([&] {
        for (window* w : app.windows()) {
            repo_client_control* tab = main_application::current_tab(w);
            if (tab && tab->model().arguments().kind() == repo_client_page_kind::preferences)
                preferences = w;
        }
        return preferences != nullptr;
    }));
    px_window_t* native = preferences->native_window();
    px_activate_window(native);
    ASSERT_TRUE(test_support::pump_until([&] { return px_window_has_focus(native); }));
    const size_t before = app.windows().size();
    px_headless_key(native, px_key_escape, true, 0);
    px_headless_key(native, px_key_escape, false, 0);
    EXPECT_TRUE(test_support::pump_until([&] { return app.windows().size() == before - 1; }))
        << "the Preferences window stayed";
    for (window* w : app.windows()) {
        repo_client_control* tab = main_application::current_tab(w);
        EXPECT_FALSE(tab && tab->model().arguments().kind() == repo_client_page_kind::preferences);
    }
}

} // namespace
