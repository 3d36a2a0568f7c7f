// The source tree's packages, mounted as the program mounts its shipped packages, with the theme
// compiled from them as the program compiles it: what the tests of the shipped files share.
#pragma once

#include "render/texture/texture_cache.h"
#include "ui/resources/settings_loader/settings_loader.h"
#include "ui/resources/support/resource_fixture.h"
#include "ui/resources/support/settings_recording.h"
#include "ui/resources/theme/load/load_theme.h"
#include "ui/resources/theme/theme_palette.h"
#include "ui/resources/url/resource_protocol.h"
#include "ui/resources/url/url_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace resources_test {

class shipped_packages_fixture : public resource_fixture {
protected:
    shipped_packages_fixture() { register_resource_url_protocols(files, loader); }
    ~shipped_packages_fixture() override {
        clear_url_protocols();
        // Later tests find the cache as a new one is: every read answers with no data.
        global_texture_cache().set_url_reader(
            [](const std::string& url, std::unique_ptr<texture_read_callback> callback, std::size_t) {
                callback->data_read(url, nullptr, 0);
                callback->finished();
            });
    }
    void SetUp() override { mount({{"Packages/", CORVANE_SOURCE_DIR "/res", {}}}); }

    // The theme under the given settings; the palette is what the program gives it from the colour
    // scheme of its diffs.
    SP<compiled_theme> compile_theme(const std::string& name, const SP<settings>& current,
                                     const theme_palette& palette = {}) {
        SP<compiled_theme> theme = make_sp<compiled_theme>();
        theme->set_palette(palette);
        int ready = 0;
        load_theme(
            theme, theme_load_request{name, "", ""}, loader, current,
            [](SP<compiled_theme>, void* count) { ++*static_cast<int*>(count); }, &ready);
        EXPECT_TRUE(pump_until([&] { return ready != 0; })) << name;
        return theme;
    }

    // The theme under the shipped preferences.
    SP<compiled_theme> compile(const std::string& name, const theme_palette& palette = {}) {
        return compile_theme(name, settings_files.load("Preferences.velvane-settings"), palette);
    }

    recording_target target;
    settings_loader settings_files{loader, &target};
};

} // namespace resources_test
