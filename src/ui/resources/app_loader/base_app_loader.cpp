/*
 * Brings an application's packages, bindings, menu, settings and theme up in stages and handles
 * later reloads. start() reads the ignored-package list and scans for archives; once both are in,
 * the package folders are mounted, and the finished scan sets off the remaining loads. The
 * callback classes carry each result back through loader_steps. Two counters keep the order:
 * pending_prescan_ holds back the mounting, pending_steps_ the end of start-up. A step is counted
 * before it is started and counted off once, after its result is stored; at zero, change listeners
 * are attached and the collected error boxes are shown.
 */
#include "ui/resources/app_loader/base_app_loader.h"

#include "core/base/log.h"
#include "core/concurrency/clock.h"
#include "core/fs/default_file_system.h"
#include "core/fs/path.h"
#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "platform/pixel_snap.h"
#include "platform/px_dialog.h"
#include "platform/px_platform.h"
#include "ui/resources/app_loader/appearance_hook.h"
#include "ui/resources/app_loader/package_order.h"
#include "ui/resources/appearance/appearance_choice.h"
#include "ui/resources/appearance/named_listeners.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/theme/compiled_theme.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"
#include "ui/resources/values/load_value_operation.h"

#include <algorithm>

namespace {

constexpr uint64_t ignored_packages_limit = 0x40000000;
constexpr const char* default_theme_name = "Default.velvane-theme";

} // namespace

// The loader's private callbacks reach it through this one friend.
class loader_steps {
public:
    static void ignored_packages_read(base_app_loader& loader, std::vector<std::string> names) {
        loader.ignored_packages_read(std::move(names));
    }
    static void prescan_step_done(base_app_loader& loader) { loader.prescan_step_done(); }
    static void zip_files_scanned(base_app_loader& loader) { loader.zip_files_scanned(); }
    static void resources_ready(base_app_loader& loader) { loader.resources_ready(); }
    static void settings_loaded(base_app_loader& loader, SP<settings> loaded) {
        loader.settings_loaded(std::move(loaded));
    }
    static void key_bindings_loaded(base_app_loader& loader, value& bindings, std::vector<load_error>& errors,
                                    bool reload) {
        loader.key_bindings_loaded(bindings, errors, reload);
    }
    static void pointer_bindings_loaded(base_app_loader& loader, pointer_binding_table& table,
                                        value& bindings, std::vector<load_error>& errors, bool start_step) {
        loader.pointer_bindings_loaded(table, bindings, errors, start_step);
    }
    static void menu_loaded(base_app_loader& loader, value& menu, std::vector<load_error>& errors,
                            bool start_step) {
        loader.menu_loaded(menu, errors, start_step);
    }
    static void theme_ready(base_app_loader& loader, const SP<compiled_theme>& theme, bool start_step) {
        loader.theme_ready(theme, start_step);
    }
};

namespace {

// The cache is parsed where it is read; the list reaches the loader on the main thread.
class ignored_packages_callback final : public read_file_callback {
public:
    explicit ignored_packages_callback(base_app_loader& loader) : loader_(loader) {}

    // Null data, text that is not JSON and a document that is not an array leave parsed_ false,
    // and the loader then keeps the list from its configuration.
    void file_read(substring, const char* data, uint64_t size) override {
        if (!data)
            return;
        const json_parse_result parsed = parse_json(substring(data, size));
        if (!parsed.ok() || !parsed.document.is_array())
            return;
        // A list cut short at its first entry that is not a name keeps the names before it.
        for (const value& element : parsed.document.elements()) {
            // ["A", "", 3, "B"] yields just A: the empty string is passed over, the number ends
            // the list.
            if (!element.is_string())
                break;
            if (!element.string_value().empty())
                names_.push_back(element.string_value());
        }
        // Set even when no name was found, so a cached [] replaces the configured default with an
        // empty list.
        parsed_ = true;
    }
    void main_file_read(substring, const char*, uint64_t) override {
        // The names go in before the step is counted off, because the last prescan step builds the
        // folder filter from them. The count itself does not depend on a good list; otherwise an
        // unreadable cache would hold up start-up for good.
        if (parsed_)
            loader_steps::ignored_packages_read(loader_, std::move(names_));
        loader_steps::prescan_step_done(loader_);
    }

private:
    base_app_loader& loader_;
    std::vector<std::string> names_;
    bool parsed_ = false;
};

// A finished scan moves the start-up on by one step of the loader.
class scanned_step final : public resources_scanned_callback {
public:
    using step_function = void (*)(base_app_loader& loader);
    scanned_step(base_app_loader& loader, step_function step) : loader_(loader), step_(step) {}
    void resources_scanned(resource_loader&) override { step_(loader_); }

private:
    base_app_loader& loader_;
    step_function step_;
};

// Stores the main preferences in the loader, which then picks and loads the theme from them. That
// step does its own counting off.
class global_settings_callback final : public load_settings_callback {
public:
    explicit global_settings_callback(base_app_loader& loader) : loader_(loader) {}
    void settings_loaded(SP<settings> top) override {
        loader_steps::settings_loaded(loader_, std::move(top));
    }

private:
    base_app_loader& loader_;
};

// The settings object is dropped here; start-up just waits until the load has ended.
class other_settings_callback final : public load_settings_callback {
public:
    explicit other_settings_callback(base_app_loader& loader) : loader_(loader) {}
    void settings_loaded(SP<settings>) override { loader_.callback_finished(); }

private:
    base_app_loader& loader_;
};

// Tells the one callback class below which step gets its result. The two mousemaps share a step
// but fill different tables.
enum class value_file { keymap, mousemap, scroll_bar_mousemap, menu };

// start_step_ must match whether the load was counted in pending_steps_, since the steps use it to
// decide whether to count off.
class value_file_callback final : public load_value_callback {
public:
    value_file_callback(base_app_loader& loader, value_file kind, bool start_step)
        : loader_(loader), kind_(kind), start_step_(start_step) {}

    void values_loaded(const std::string&, value& combined, std::vector<load_error>& errors) override {
        switch (kind_) {
        case value_file::keymap:
            // The keymap step takes the flag the other way round: a load that is not part of
            // start-up is a reload.
            loader_steps::key_bindings_loaded(loader_, combined, errors, !start_step_);
            return;
        case value_file::mousemap:
            loader_steps::pointer_bindings_loaded(loader_, loader_.pointer_bindings(), combined, errors,
                                                  start_step_);
            return;
        case value_file::scroll_bar_mousemap:
            loader_steps::pointer_bindings_loaded(loader_, loader_.scroll_bar_pointer_bindings(), combined,
                                                  errors, start_step_);
            return;
        case value_file::menu:
            loader_steps::menu_loaded(loader_, combined, errors, start_step_);
            return;
        }
    }

private:
    base_app_loader& loader_;
    value_file kind_;
    bool start_step_;
};

// Logged; each is shown in a box of its own.
std::vector<std::string> load_error_boxes(const std::vector<load_error>& errors) {
    std::vector<std::string> texts;
    for (const load_error& error : errors) {
        texts.push_back(format_load_error(error));
        log_stream() << texts.back();
    }
    return texts;
}

// The compiler has logged them; the user sees them together in one box.
std::vector<std::string> theme_error_boxes(const std::vector<load_error>& errors) {
    // No errors give no box. Two errors give one text of three lines, the heading and one line for
    // each.
    if (errors.empty())
        return {};
    std::string text = "Errors parsing theme:";
    for (const load_error& error : errors)
        text += "\n" + format_load_error(error);
    return {text};
}

} // namespace

// The ready callback's link back to the loader; cut when the loader goes before the load ends.
class base_app_loader::theme_load_token {
public:
    theme_load_token(base_app_loader* loader, bool start_step) : loader(loader), start_step(start_step) {}

    static void ready(SP<compiled_theme> theme, void* user_data) {
        // Takes back ownership of the token that load_theme() made with new, so it is deleted on
        // each way out. The ready callback must therefore run no more than once per token.
        std::unique_ptr<theme_load_token> token(static_cast<theme_load_token*>(user_data));
        if (!token->loader)
            return;
        auto& loads = token->loader->theme_loads_;
        // Taken off the list while the token still exists; a pointer left behind would have the
        // destructor write to freed memory.
        loads.erase(std::remove(loads.begin(), loads.end(), token.get()), loads.end());
        loader_steps::theme_ready(*token->loader, theme, token->start_step);
    }

    base_app_loader* loader;
    bool start_step;
};

base_app_loader::base_app_loader(loader_config config)
    : base_app_loader(std::move(config), system_tick_clock()) {}

base_app_loader::base_app_loader(loader_config config, tick_clock& clock)
    : config_(std::move(config)), loop_guard_(clock) {
    // start() refuses a count outside 1 to 256, but the file system is built before that, so 0
    // becomes 1 and 1000 becomes 256 here.
    const int32_t threads = std::clamp(config_.io_threads, 1, 256);
    files_ = std::make_unique<default_file_system>(px_main_queue, threads);
    resources_ = std::make_unique<resource_loader>(*files_, package_order, ".velvane-package");
    archive_scanner_ = std::make_unique<resource_loader>(*files_, archive_order, ".zip");
    // In force until the cached list has been read, and for good if that list cannot be used.
    ignored_packages_ = config_.default_ignored_packages;
    register_resource_url_protocols(*files_, *resources_);
}

// First cuts the links through which outside code could still reach the loader, then takes the
// parts down, users before what they use.
base_app_loader::~base_app_loader() {
    *self_ = nullptr;
    // The tokens are not deleted here: each load still running holds a pointer to its token, and
    // ready() deletes it.
    for (theme_load_token* token : theme_loads_)
        token->loader = nullptr;
    // The callback installed by settings_loaded() captures this.
    set_appearance_changed_callback(nullptr);
    // Still null if the loader goes before the main settings have arrived.
    if (preferences_)
        preferences_->clear_on_change(this);
    resources_->remove_change_listener(this);
    // Built on resources_, so it goes first. The URL protocols refer to resources_ and files_, and
    // both resource loaders to files_, which sets the order of the lines below.
    settings_loader_.reset();
    clear_url_protocols();
    archive_scanner_.reset();
    resources_.reset();
    files_.reset();
}

// Start-up -------------------------------------------------------------------------------------------

bool base_app_loader::start() {
    // Checked before anything is counted or started, so a refused start leaves no callback under
    // way. The sibling and development paths may be empty.
    if (config_.io_threads < 1 || config_.io_threads > 256 || config_.shipped_packages_path.empty() ||
        config_.data_path.empty() || config_.user_packages_path.empty() || config_.cache_path.empty())
        return false;
    // The ignored-packages read, the archive scan and this call.
    pending_steps_ += 3;
    // Raised along with pending_steps_, because prescan_step_done() counts off one of each.
    pending_prescan_ += 3;
    files_->read_file(ignored_packages_cache_path(config_.cache_path),
                      std::make_unique<ignored_packages_callback>(*this), ignored_packages_limit, 0);

    std::vector<volume_spec> archive_folders;
    if (!config_.sibling_data_path.empty())
        archive_folders.push_back({"/", config_.sibling_data_path + "/Installed Packages", {}});
    archive_folders.push_back({"/", config_.shipped_packages_path, {}});
    archive_folders.push_back({"/", config_.data_path + "/Installed Packages", {}});
    for (const volume_spec& folder : archive_folders)
        log_stream() << "zip path: " << folder.path;
    archive_scanner_->setup_volumes(archive_folders,
                                    std::make_unique<scanned_step>(*this, loader_steps::zip_files_scanned));

    // This call's own step is still open, so the packages are not mounted before load_state()
    // returns, even if the read and the scan have already finished.
    load_state();
    prescan_step_done();
    return true;
}

// Replaces the configured default; the two lists are not merged.
void base_app_loader::ignored_packages_read(std::vector<std::string> names) {
    ignored_packages_ = std::move(names);
    log_stream() << "ignored_packages: " << package_list_text(ignored_packages_);
}

void base_app_loader::zip_files_scanned() {
    // Archives that change later mount the packages again, but with false: announcing the scan
    // would run resources_ready() a second time and start all its loads anew.
    archive_scanner_->add_coalesced_listener(this, "*.velvane-package", [this] { scan_packages(false); });
    prescan_step_done();
}

void base_app_loader::prescan_step_done() {
    if (--pending_prescan_ == 0) {
        // Set before the volumes are, so that the scan already runs with the filter.
        resources_->set_folder_filter(ignored_packages_filter(ignored_packages_));
        // The package scan's own step, counted off at the end of resources_ready(). Counting from
        // zero, the third prescan step finds pending_steps_ at 1, raises it to 2 and leaves it at
        // 1, so start-up cannot end before the scan does.
        ++pending_steps_;
        scan_packages(true);
    }
    callback_finished();
}

// Builds the whole volume list afresh on each call, from the archives known now and the configured
// folders.
void base_app_loader::scan_packages(bool announce_ready) {
    std::vector<volume_spec> specs;
    specs.push_back({"Packages/", config_.shipped_packages_path, {}});

    std::vector<std::string> archives;
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    archive_scanner_->find_resources("*.velvane-package", found, arena);
    const bool has_sibling = !config_.sibling_data_path.empty();
    for (const file_info& archive : found) {
        inline_buffer real;
        if (!archive_scanner_->real_path(archive.path, real))
            continue;
        // The stem is both the package's name and its mount: Foo.velvane-package goes to
        // Packages/Foo/, and is left out if the ignored list holds Foo.
        const std::string name = path_stem(archive.path).to_string();
        if (std::find(ignored_packages_.begin(), ignored_packages_.end(), name) != ignored_packages_.end())
            continue;
        const std::string path = real.view().to_string();
        archives.push_back(path);
        // An empty sibling path would be a prefix of any path, so has_sibling is asked first.
        const bool from_sibling = has_sibling && substring(path).starts_with(config_.sibling_data_path);
        specs.push_back({"Packages/" + name + "/", path,
                         from_sibling ? sibling_package_filter() : file_pattern_filter{}});
    }
    if (has_sibling)
        specs.push_back({"Packages/", config_.sibling_data_path + "/Packages", sibling_package_filter()});
    if (!config_.development_packages_path.empty())
        specs.push_back({"Packages/", config_.development_packages_path, {}});
    specs.push_back({"Packages/", config_.user_packages_path, {}});
    specs.push_back({"Cache/", config_.cache_path, {}});

    std::unique_ptr<resources_scanned_callback> scanned;
    // Without it the callback stays null, and a later scan ends without touching the start-up
    // count.
    if (announce_ready)
        scanned = std::make_unique<scanned_step>(*this, loader_steps::resources_ready);
    resources_->setup_volumes(specs, std::move(scanned));
    // The hook gets the real paths without the ignored archives, in an order that does not depend
    // on how they were found. It runs on later scans too.
    std::sort(archives.begin(), archives.end());
    on_package_archives(archives);
}

// With start_step each load is counted before it starts, so that even one that finished at once
// would find its step. The mousemap flag starts two loads, so all three flags together add four
// steps.
void base_app_loader::start_value_loads(bool keymap, bool mousemap, bool menu, bool start_step) {
    auto start_load = [&](const char* name, bool merge, value_file kind) {
        if (start_step)
            ++pending_steps_;
        load_value_operation::start(name, merge, *resources_,
                                    std::make_unique<value_file_callback>(*this, kind, start_step));
    };
    if (keymap)
        start_load("Default.velvane-keymap", false, value_file::keymap);
    if (mousemap) {
        start_load("Default.velvane-mousemap", false, value_file::mousemap);
        start_load("Scroll Bar.velvane-mousemap", false, value_file::scroll_bar_mousemap);
    }
    if (menu)
        start_load("Main.velvane-menu", true, value_file::menu);
}

// Runs with the package scan's step still open and gives it up in the last line, so the count
// cannot reach zero while loads are still being started. It adds seven steps: four value loads and
// three settings files.
void base_app_loader::resources_ready() {
    start_value_loads(true, true, true, true);

    ++pending_steps_;
    notifications_ = make_notification_target();
    settings_loader_ = std::make_unique<settings_loader>(*resources_, notifications_.get());
    settings_loader_->load_async("Preferences.velvane-settings",
                                 std::make_unique<global_settings_callback>(*this));

    // Captures the shared cell and not this, because the listener may outlive the loader. The
    // destructor nulls the cell, and a notification after that does nothing.
    add_named_listener("reload_file_settings", [self = self_](const value&) {
        if (base_app_loader* loader = *self)
            loader->settings_loader_->load("Preferences.velvane-settings")->notify_changed();
    });

    for (const char* name : {"Widget.velvane-settings", "Widget - Theme.velvane-settings"}) {
        ++pending_steps_;
        settings_loader_->load_async(name, std::make_unique<other_settings_callback>(*this));
    }

    on_resources_ready();
    callback_finished();
}

// At start, whatever was read is used, errors or not, since there are no earlier bindings to fall
// back on. A reload was not counted, so it returns without counting off.
void base_app_loader::key_bindings_loaded(value& bindings, std::vector<load_error>& errors, bool reload) {
    if (!reload) {
        parse_key_bindings(key_bindings_, bindings);
        show_error_boxes(load_error_boxes(errors));
        callback_finished();
        return;
    }
    show_error_boxes(load_error_boxes(errors));
    // A keymap that does not read keeps the bindings in force.
    if (!errors.empty())
        return;
    // Cleared after the error test; any earlier, a bad file would leave the application without
    // key bindings.
    clear_key_bindings(key_bindings_);
    parse_key_bindings(key_bindings_, bindings);
    on_key_bindings_reloaded();
}

void base_app_loader::pointer_bindings_loaded(pointer_binding_table& table, value& bindings,
                                              std::vector<load_error>& errors, bool start_step) {
    parse_pointer_bindings(table, bindings);
    show_error_boxes(load_error_boxes(errors));
    // A reload must not count off: during start-up it would use up a step that another load still
    // holds.
    if (start_step)
        callback_finished();
}

void base_app_loader::menu_loaded(value& menu, std::vector<load_error>& errors, bool start_step) {
    main_menu_.set_main_menu(menu);
    show_error_boxes(load_error_boxes(errors));
    if (start_step)
        callback_finished();
}

// The order matters: the theme settings need the preferences as their parent, and load_theme()
// reads both theme_settings_ and theme_name_.
void base_app_loader::settings_loaded(SP<settings> loaded) {
    preferences_ = std::move(loaded);
    set_appearance_changed_callback([this] {
        preferences_->notify_changed();
        refresh_theme();
    });
    theme_settings_ = make_sp<settings>();
    theme_settings_->add_parent(preferences_);
    apply_overlay_scroll_bars();

    theme_name_ = resolve_theme_name();
    load_theme(true);

    double scale = 0;
    if (preferences_->get_double("ui_scale", scale))
        apply_ui_scale_setting(scale);
    substring rendering_debug;
    // Can just turn logging on; another value, or none, leaves the flag as it was. Letter case
    // does not matter.
    if (preferences_->get_substring("rendering_debug", rendering_debug) &&
        rendering_debug.equals_nocase("log"))
        gl_debug_logging = true;

    on_settings_loaded();
    callback_finished();
}

std::string base_app_loader::resolve_theme_name() const {
    std::string name;
    resolve_theme_setting(preferences_, name, default_theme_name);
    return name;
}

void base_app_loader::load_theme(bool start_step) {
    // A new object for each load, so that during a reload current_theme_ goes on serving the old
    // theme until the new one is ready.
    SP<compiled_theme> theme = make_sp<compiled_theme>();
    if (start_step) {
        // The theme in use from now on, ready or not.
        current_theme_ = theme;
        ++pending_steps_;
    }
    theme_load_request request;
    request.theme_name = theme_name_;
    request.explicit_theme_name = explicit_theme_name();
    request.override_text = override_theme_text();
    // ready() deletes the token; theme_loads_ merely refers to it, so the destructor can cut the
    // link. It is listed before the load starts, so ready() finds it there however early it runs.
    auto* token = new theme_load_token(this, start_step);
    theme_loads_.push_back(token);
    ::load_theme(theme, request, *resources_, theme_settings_, theme_load_token::ready, token);
}

void base_app_loader::theme_ready(const SP<compiled_theme>& theme, bool start_step) {
    if (theme)
        show_error_boxes(theme_error_boxes(theme->load_errors));
    // At start current_theme_ already points to this object, so there is nothing to swap and no
    // reload to announce.
    if (start_step) {
        callback_finished();
        return;
    }
    // Of overlapping reloads, the one ready last stays.
    current_theme_ = theme;
    on_theme_reloaded();
}

// Goes past the test when the last start-up step ends. preferences_ is set by then, because
// settings_loaded() stores it before counting off its own step.
void base_app_loader::callback_finished() {
    if (--pending_steps_ != 0)
        return;
    resources_->add_change_listener(this, *this);
    // Both listeners are registered under this, the key the destructor clears them by.
    preferences_->add_on_change(this, [this] { apply_global_settings(); });
    preferences_->add_on_change(this, [this] { refresh_theme(); });
    // The listeners above hear of later changes; the values already loaded need this first call.
    apply_global_settings();
    // Set before the hook, so an error raised from within it is shown at once and not added to the
    // list below.
    ready_ = true;
    on_app_ready();
    // Posted to the main queue, so the boxes do not hold up the rest of this call. Each task owns
    // its text and does not touch the loader.
    for (std::string& text : start_error_boxes_)
        px_main_queue.post([text = std::move(text)] { px_show_error_message(nullptr, text); });
    start_error_boxes_.clear();
}

// Before start-up ends the texts are collected, in order of arrival, for callback_finished() to
// show; after that each is shown straight away.
void base_app_loader::show_error_boxes(std::vector<std::string> texts) {
    for (std::string& text : texts) {
        if (ready_)
            px_show_error_message(nullptr, text);
        else
            start_error_boxes_.push_back(std::move(text));
    }
}
