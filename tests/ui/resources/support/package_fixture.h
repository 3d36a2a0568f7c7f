// A resource fixture with a "Packages/" folder the test writes into and a "Cache/" folder beside
// it, and the property-list form of a preferences file.
#pragma once

#include "support/temp_dir.h"
#include "ui/resources/support/resource_fixture.h"

#include <string>

namespace resources_test {

class package_fixture : public resource_fixture {
public:
    // Writes name (such as "T/t.tmPreferences") under the packages folder.
    void write(const std::string& name, const std::string& text) {
        test_support::write_file(dir / ("packages/" + name), text);
    }
    void mount_packages() {
        test_support::write_file(dir / "cache/.keep", "");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }
};

// A preferences file for scope whose settings dictionary holds settings_xml.
inline std::string preferences_plist(const std::string& scope, const std::string& settings_xml) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict><key>scope</key><string>" +
           scope + "</string><key>settings</key><dict>" + settings_xml + "</dict></dict></plist>\n";
}

} // namespace resources_test
