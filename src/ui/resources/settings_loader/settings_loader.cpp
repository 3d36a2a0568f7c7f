// The settings loader: layer chains, reloads and saving into the user's file.
#include "ui/resources/settings_loader/settings_loader.h"

#include "core/base/log.h"
#include "core/concurrency/thread.h"
#include "core/fs/async_file_system.h"
#include "core/fs/file.h"
#include "core/json/json_reader.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "ui/resources/errors/load_error.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/loader/special_files.h"
#include "ui/resources/settings/update_json_text.h"
#include "ui/resources/settings_loader/notification_target.h"
#include "ui/resources/settings_loader/settings_changes.h"
#include "ui/resources/settings_loader/settings_loader_state.h"

namespace {

// Builds a chain of settings layers for a file name, keeps it in step with the disk and writes the
// top layer back to the user's file. Both ways of loading list the files, enter a layer for each
// into the shared map and fill it. Change notifications look the path up in that map and refill
// the same layer object, so pointers handed out earlier stay current. The snapshots in
// loaded_user_values are renewed by reads and by successful saves, because saving compares against
// them to tell the program's changes from the user's.
std::string user_path_of(substring file_name) {
    return user_packages_prefix + file_name.to_string();
}

// One asynchronous load: the caller's callback runs when the last read is in.
struct settings_load_group {
    std::unique_ptr<load_settings_callback> callback;
    // Starts at 1 for load_async itself, so the callback cannot run while reads are still being
    // issued. With two files the count is raised twice and released three times. It is a plain
    // integer, so release belongs on the main thread.
    int32_t outstanding = 1;
    SP<settings> result;

    void release() {
        if (--outstanding > 0)
            return;
        // Moved into a local so that the listener is deleted when this returns, even if something
        // still holds the group.
        std::unique_ptr<load_settings_callback> done = std::move(callback);
        done->settings_loaded(result);
    }
};

// One file read into one layer, for a first load (with a group) or a reload (without).
class read_settings_callback final : public read_file_callback {
public:
    read_settings_callback(std::shared_ptr<settings_loader_state> state,
                           std::shared_ptr<settings_load_group> group, SP<settings> layer)
        : state_(std::move(state)), group_(std::move(group)), layer_(std::move(layer)) {}

    // On the I/O worker: touches nothing but this callback (and reports a parse error from here).
    void file_read(substring path, const char* data, uint64_t size) override {
        // Leaves parsed_ false, so main_file_read reports the path and keeps the layer's values as
        // they were.
        if (failure() == read_failure::not_a_regular_file)
            return;
        const substring text = data ? substring(data, data + size) : substring();
        parsed_ = state_->parse(path, text, value_);
    }

    void main_file_read(substring path, const char* data, uint64_t) override {
        if (failure() == read_failure::not_a_regular_file)
            state_->report(not_a_regular_file_error("load settings", path.to_string()));
        else if (failure() == read_failure::too_large) {
            state_->report_too_large(path);
            // Text without data reads as empty, and parse accepts empty text as null. Without this
            // reset such a refused read would be reported a second time, as not being an object.
            parsed_ = false;
        }
        if (parsed_) {
            if (value_.is_object()) {
                layer_->assign(value_);
                state_->note_loaded(path, *layer_);
            } else {
                load_error error;
                error.action = "load settings";
                error.message = "Settings must be a json object";
                error.add_location(path.to_string(), -1, -1);
                state_->report(error);
            }
        }
        // A first load answers through the group's callback; a reload has no group and tells the
        // holders of the layer instead.
        if (group_) {
            group_->release();
            return;
        }
        layer_->notify_changed();
    }

private:
    std::shared_ptr<settings_loader_state> state_;
    std::shared_ptr<settings_load_group> group_;
    SP<settings> layer_;
    bool parsed_ = false;
    value value_;
};

// The files of a name in load order: package by package, each followed by its platform variant,
// the user's own file last. A folder in place of the user's file is reported here; any other file
// that is not a regular one is reported by its read.
std::vector<std::string> settings_files(const settings_loader_state& state, substring file_name) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    state.resources->find_resource(file_name, false, found, arena);
    if (const auto folder = user_folder_in_place(*state.resources, file_name, found))
        state.report(not_a_regular_file_error("load settings", *folder));
    std::vector<std::string> paths;
    paths.reserve(found.size());
    // The paths are copied into owned strings because the arena given to the search ends with this
    // function.
    for (const file_info& info : found)
        paths.push_back(info.path.to_string());
    return paths;
}

bool any_user_file(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        // The prefix ends in a slash, so a package whose name merely begins with "User" does not
        // match.
        if (substring(path).starts_with(user_packages_prefix))
            return true;
    }
    return false;
}

// A new empty layer on top of the previous one (when there is one), entered under the path.
SP<settings> chain_layer(settings_loader_state& state, const std::string& path,
                         const SP<settings>& previous) {
    SP<settings> layer(new settings());
    if (previous)
        layer->add_parent(previous);
    state.layers[path] = layer;
    return layer;
}

} // namespace

settings_loader::settings_loader(resource_loader& resources, notification_target* target)
    : state_(std::make_shared<settings_loader_state>()) {
    state_->resources = &resources;
    state_->target = target;
    resources.add_change_listener(this, *this);
}

// Unregisters first, so no change notification meets the cleared state. Reads in flight hold the
// state and their own layer, so they still finish and answer their callback. The target pointer
// stays set for their errors and must outlive them.
settings_loader::~settings_loader() {
    state_->resources->remove_change_listener(this);
    state_->resources = nullptr;
    state_->layers.clear();
}

SP<settings> settings_loader::load(substring file_name) {
    assert_main_thread();
    const std::string user_path = user_path_of(file_name);
    // The top layer's entry under the user path doubles as the mark that this name was loaded.
    if (const auto found = state_->layers.find(user_path); found != state_->layers.end())
        return found->second;
    resource_loader& resources = *state_->resources;
    const std::vector<std::string> paths = settings_files(*state_, file_name);
    SP<settings> previous;
    for (const std::string& path : paths) {
        inline_buffer text;
        const read_failure failure = resources.try_read_file(path, text, settings_file_limit);
        // A read that fails for another reason, such as a missing file, continues with empty text.
        // That parses as null, which is no object, so the layer stays empty without an error.
        const bool read = failure == read_failure::none;
        if (!read)
            text.resize(0);
        value parsed;
        // Chained before the failure checks, so a file that cannot be used now still has a layer
        // that a later change to it can fill.
        previous = chain_layer(*state_, path, previous);
        if (failure == read_failure::not_a_regular_file) {
            state_->report(not_a_regular_file_error("load settings", path));
            continue;
        }
        if (failure == read_failure::too_large) {
            state_->report_too_large(path);
            continue;
        }
        if (state_->parse(path, substring(text.data(), text.data() + text.size()), parsed) &&
            parsed.is_object())
            previous->assign(parsed);
    }
    // Without a user file the top is an empty layer under the user path: save has somewhere to
    // take values from, and file_added can fill it later.
    if (!any_user_file(paths))
        previous = chain_layer(*state_, user_path, previous);
    state_->loaded_user_values[user_path] = previous->to_value();
    return previous;
}

void settings_loader::load_async(substring file_name, std::unique_ptr<load_settings_callback> callback) {
    assert_main_thread();
    const std::string user_path = user_path_of(file_name);
    if (const auto found = state_->layers.find(user_path); found != state_->layers.end()) {
        callback->settings_loaded(found->second);
        return;
    }
    resource_loader& resources = *state_->resources;
    auto group = std::make_shared<settings_load_group>();
    group->callback = std::move(callback);
    const std::vector<std::string> paths = settings_files(*state_, file_name);
    // Every layer is in its chain and in the map before any read can finish.
    std::vector<SP<settings>> layers;
    SP<settings> previous;
    for (const std::string& path : paths) {
        previous = chain_layer(*state_, path, previous);
        layers.push_back(previous);
    }
    if (!any_user_file(paths))
        previous = chain_layer(*state_, user_path, previous);
    // note_loaded updates existing entries only, so the entry must be there before the user file's
    // read finishes. With no user file it stays empty.
    state_->loaded_user_values[user_path] = value::make_object();
    group->result = previous;
    for (size_t i = 0; i < paths.size(); ++i) {
        ++group->outstanding;
        resources.read_file_async(paths[i],
                                  std::make_unique<read_settings_callback>(state_, group, layers[i]),
                                  settings_file_limit);
    }
    group->release();
}

bool settings_loader::save(substring file_name) {
    assert_main_thread();
    SP<settings> top = load(file_name);
    const std::string user_path = user_path_of(file_name);
    inline_buffer real;
    const bool located = state_->resources->real_path(user_path, real);
    const std::string file = located ? real.str() : std::string();

    // What the file says now, which may be newer than what the layer was loaded from.
    std::string old_text;
    bool refused = false;
    if (located && !read_file_to_string(file.c_str(), old_text, settings_file_limit)) {
        old_text.clear();
        file_info info;
        // Tells a file past the limit from one that is absent: the first must not be overwritten,
        // while the second counts as empty text and gets created. The limit is 8 << 20, or 8388608
        // bytes, and a file of exactly that size is not refused here.
        refused = stat_path(file.c_str(), info) && info.size > int64_t(settings_file_limit);
    }
    const value current = top->to_value();
    value merged = current;
    const json_parse_result on_disk = parse_json(old_text, settings_value_limit);
    refused = refused || (on_disk.error && on_disk.error->message == json_too_many_values);
    // Merging needs a disk version that can be compared. Empty text counts as an object without
    // keys, so only the program's changes are written. For text that does not parse, merged stays
    // the layer's full current values.
    if (on_disk.ok() || old_text.empty()) {
        const auto loaded = state_->loaded_user_values.find(user_path);
        merged = apply_program_changes(
            on_disk.document, loaded != state_->loaded_user_values.end() ? loaded->second : value(), current);
    }

    inline_buffer new_text;
    update_json_text(merged, substring(old_text), new_text);
    // The refusals are tested before write_file, so a refused save leaves the file untouched.
    // Returning false also skips the new snapshot below, and the program's changes still count as
    // changes in the next save.
    if (refused || !located ||
        !write_file(file.c_str(), new_text.data(), new_text.size(), write_file_atomic | write_file_flush,
                    0600)) {
        const std::string message = "Unable to write settings file: " + user_path;
        log_stream() << message;
        if (state_->target)
            state_->target->errorMessage(message);
        return false;
    }
    // What was just written no longer counts as a program change. If b was saved as 3 and the user
    // then edits it to 4, the next save finds 3 in both snapshot and layer and keeps the 4.
    state_->loaded_user_values[user_path] = merged;
    // The file's own edits are in the layer at once, so that another save before the reload keeps
    // them too.
    if (!merged.equals(current)) {
        top->assign(merged);
        top->notify_changed();
    }
    return true;
}

void settings_loader::file_modified(substring path) {
    // Paths without a layer belong to no loaded name and are ignored. file_added comes through
    // here too.
    const auto found = state_->layers.find(path.view());
    if (found == state_->layers.end())
        return;
    log_stream() << "reloading settings " << path.view();
    state_->resources->read_file_async(
        path, std::make_unique<read_settings_callback>(state_, nullptr, found->second), settings_file_limit);
}

void settings_loader::file_removed(substring path) {
    const auto found = state_->layers.find(path.view());
    if (found == state_->layers.end())
        return;
    log_stream() << "reloading settings " << path.view();
    SP<settings> layer = found->second;
    // The layer is emptied but stays in the chain and the map, so the values beneath show through
    // and a file created again refills it. The snapshot is emptied as well, so a later save does
    // not take the lost keys for erasures by the program.
    layer->assign(value::make_object());
    state_->note_loaded(path, *layer);
    layer->notify_changed();
}
