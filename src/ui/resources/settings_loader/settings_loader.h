// Settings files as chains of layers: each package's file of a name, its platform variant after
// it, the user's own file on top. A name is loaded once; its files are watched and a changed file
// refills its layer in place and notifies the chain. Saving writes the top layer into the user's
// file without disturbing its text. Main thread only.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "ui/resources/loader/resource_change_listener.h"
#include "ui/resources/settings/settings.h"
#include "ui/resources/volumes/resource_volume.h"

#include <memory>
#include <string>
#include <vector>

class notification_target;
class resource_loader;
struct settings_loader_state;

// A listener object the load owns until its one call: it carries the caller's state with it.
class load_settings_callback {
public:
    virtual ~load_settings_callback() = default;
    // The top layer, once every file of the name has been read.
    virtual void settings_loaded(SP<settings> top) = 0;
};

// A settings file holds a few screens of preferences. One past either bound is refused with a
// "parse settings" error and adds nothing to its layer, so the values beneath it stay in force:
// tiny JSON values cost far more as values than as text, and the window waits for Preferences.
inline constexpr uint64_t settings_file_limit = uint64_t{8} << 20;
inline constexpr int64_t settings_value_limit = 100000;
inline constexpr const char* settings_file_too_large = "File too large";

class settings_loader final : public resource_change_listener {
public:
    // Registers with the resource loader for changes. Load errors go to the target when there is
    // one, else to the log.
    settings_loader(resource_loader& resources, notification_target* target);
    ~settings_loader() override;
    settings_loader(const settings_loader&) = delete;
    settings_loader& operator=(const settings_loader&) = delete;

    // The top layer of the name, read now unless the name was loaded before.
    SP<settings> load(substring file_name);
    // The callback runs once with the top layer when every file has been read, before this
    // returns when nothing needs reading; then it is deleted.
    void load_async(substring file_name, std::unique_ptr<load_settings_callback> callback);
    // Writes the top layer's own values into the user's file, atomically and readable by the user
    // only. Keys the program did not change keep what the file says now, even when a change on disk
    // has not been reloaded yet. False, reported, when the file cannot be written, or when the file
    // there is past the bounds above and so was never read: writing would lose what it holds.
    bool save(substring file_name);

    void begin_changes() override {}
    void end_changes() override {}
    void file_modified(substring path) override;
    void file_added(substring path) override { file_modified(path); }
    void file_removed(substring path) override;

private:
    // The reads in flight keep the state alive past the loader.
    std::shared_ptr<settings_loader_state> state_;
};
