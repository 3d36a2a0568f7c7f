// The colour-scheme cache of the text views, its fallbacks and its invalidation.
#include "text/syntax/schemes/styler_manager.h"

#include "core/base/log.h"
#include "core/fs/path.h"
#include "core/json/json_value.h"
#include "text/syntax/errors/parse_exception.h"
#include "ui/resources/appearance/named_listeners.h"
#include "ui/resources/loader/resource_change_listener.h"
#include "ui/resources/loader/resource_loader.h"
#include "ui/resources/settings_loader/notification_target.h"

#include <algorithm>
#include <memory>

namespace {

// Gives each caller a new Styler over a SelectorStyler that is shared by all requests for the same
// path. A request goes to cache_ first, then to the loader, with moved schemes redirected to the
// legacy package; a ParseException ends in a message and the default styler. Change listeners set
// up by the constructor lead to reload, which empties the matching cache entries and then tells
// the views, whose next request loads the files anew.
const char* const default_package = "Packages/Color Scheme - Default/";
const char* const legacy_package_name = "Color Scheme - Legacy";

} // namespace

const std::vector<std::string>& moved_color_schemes() {
    static const std::vector<std::string> moved;
    return moved;
}

StylerManager::StylerManager(resource_loader& loader, const std::vector<std::string>& moved_schemes)
    : loader_(loader), default_styler_(make_sp<SelectorStyler>()), moved_(moved_schemes) {
    // The callbacks capture this, so they are registered under it and the destructor can remove
    // them all before the manager is gone.
    for (const char* pattern :
         {"*.tmTheme", "*.velvane-color-scheme", "*.hidden-tmTheme", "*.hidden-color-scheme"})
        loader_.add_change_listener(this, std::make_unique<immediate_change_listener>(
                                              substring(pattern), [this](substring path) { reload(path); }));
}

StylerManager::~StylerManager() {
    loader_.remove_change_listeners(this);
}

SP<Styler> StylerManager::default_styler() {
    return make_sp<Styler>(default_styler_);
}

const std::string* StylerManager::moved_entry(const std::string& path) const {
    const substring text(path);
    if (!text.starts_with_nocase(substring(default_package)))
        return nullptr;
    auto found = std::find_if(moved_.begin(), moved_.end(),
                              [&](const std::string& moved) { return text.equals_nocase(substring(moved)); });
    return found == moved_.end() ? nullptr : &*found;
}

SP<Styler> StylerManager::load_color_scheme(const std::string& path) {
    if (path.empty())
        return default_styler();
    // Keys are the paths exactly as requested: two spellings that differ only in letter case are
    // loaded and cached separately.
    auto cached = cache_.find(path);
    if (cached != cache_.end())
        return make_sp<Styler>(cached->second);

    SP<SelectorStyler> styler = make_sp<SelectorStyler>();
    try {
        if (const std::string* moved = moved_entry(path)) {
            log_stream() << "\"" << path << "\" is no longer maintained and is now part of \""
                         << legacy_package_name << "\"";
            // The file name as listed: the request may differ in letter case, file names here do not.
            styler->load(loader_, std::string("Packages/") + legacy_package_name + "/" +
                                      path_file_name(substring(*moved)).to_string());
        } else {
            styler->load(loader_, path);
        }
    } catch (const ParseException& error) {
        // Nothing is cached, so the next request tries the files again.
        if (notification_target* target = process_notification_target())
            target->errorMessage(substring("Error loading colour scheme " + path + ": " + error.what()));
        return default_styler();
    }
    // Reached only after a complete load, and stored under the requested path even when the files
    // came from the legacy package.
    cache_[path] = styler;
    return make_sp<Styler>(styler);
}

void StylerManager::reload(substring changed_path) {
    const substring stem = path_stem(changed_path);
    // Removed stylers stay alive until the views drop theirs.
    std::vector<SP<SelectorStyler>> removed;
    for (auto entry = cache_.begin(); entry != cache_.end();) {
        // Comparing stems instead of full paths also drops schemes of that stem cached under other
        // folders or extensions.
        if (path_stem(substring(entry->first)) == stem) {
            removed.push_back(std::move(entry->second));
            entry = cache_.erase(entry);
        } else {
            ++entry;
        }
    }
    // Has to follow the erasing: a view that reloads in response would otherwise be given the
    // outdated styler from the cache.
    notify_named_listeners(substring("reload_file_settings"), value());
}
