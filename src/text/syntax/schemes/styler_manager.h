// Where text views get their colour schemes: each scheme loaded once and shared, a fresh Styler
// per caller, failures shown and answered with the default scheme, cached schemes dropped when
// their files change.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"
#include "text/syntax/schemes/selector_styler.h"

#include <map>
#include <string>
#include <vector>

class resource_loader;

// Full paths of the default package's schemes that moved to the legacy package; none ship today.
const std::vector<std::string>& moved_color_schemes();

// Used on the thread that delivers the loader's change notifications, which is the views' thread.
class StylerManager {
public:
    explicit StylerManager(resource_loader& loader,
                           const std::vector<std::string>& moved_schemes = moved_color_schemes());
    ~StylerManager();
    StylerManager(const StylerManager&) = delete;
    StylerManager& operator=(const StylerManager&) = delete;

    // Never fails: a scheme that cannot load is reported and gives the default scheme.
    SP<Styler> load_color_scheme(const std::string& path);
    SP<Styler> default_styler();
    // Drops every cached scheme of the changed file's stem and asks views to reload their settings.
    void reload(substring changed_path);

private:
    // The moved entry the path names, in its own letter case, or null.
    const std::string* moved_entry(const std::string& path) const;

    resource_loader& loader_;
    SP<SelectorStyler> default_styler_;
    std::map<std::string, SP<SelectorStyler>> cache_;
    std::vector<std::string> moved_;
};
