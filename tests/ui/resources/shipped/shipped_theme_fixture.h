// What the contrast tests of the shipped themes share: WCAG contrast of resolved colours, and a
// fixture that mounts the source tree's packages and compiles a theme the way the program does.
#pragma once

#include "core/base/color.h"
#include "render/texture/texture_cache.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace resources_test {

// WCAG 2 relative luminance of an opaque colour.
inline double relative_luminance(rgba8 c) {
    const auto linear = [](std::uint32_t byte) {
        const double v = byte / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.red()) + 0.7152 * linear(c.green()) + 0.0722 * linear(c.blue());
}

inline double contrast_ratio(rgba8 a, rgba8 b) {
    const double la = relative_luminance(a);
    const double lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

inline std::string hex(rgba8 c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.red(), c.green(), c.blue());
    return text;
}

// The source tree's packages, mounted as the program mounts its shipped packages.
class shipped_theme_fixture : public resource_fixture {
protected:
    shipped_theme_fixture() { register_resource_url_protocols(files, loader); }
    ~shipped_theme_fixture() override {
        clear_url_protocols();
        // Later tests find the cache as a new one is: every read answers with no data.
        global_texture_cache().set_url_reader(
            [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                callback->data_read(url, nullptr, 0);
                callback->finished();
            });
    }
    void SetUp() override { mount({{"Packages/", CORVANE_SOURCE_DIR "/res", {}}}); }

    SP<compiled_theme> compile(const std::string& name) {
        SP<compiled_theme> theme = make_sp<compiled_theme>();
        int ready = 0;
        load_theme(
            theme, theme_load_request{name, "", ""}, loader,
            settings_files.load("Preferences.velvane-settings"),
            [](SP<compiled_theme>, void* count) { ++*static_cast<int*>(count); }, &ready);
        EXPECT_TRUE(pump_until([&] { return ready != 0; })) << name;
        return theme;
    }

    recording_target target;
    settings_loader settings_files{loader, &target};
};

} // namespace resources_test
