// Headless secondary windows for the update and release-notes tests: the raster renderer, a window
// factory, the test fonts and the program's own window, which stays open as a repository window
// would (closing the last window would end the loop).
#pragma once

#include "corvane/app/windows/secondary_window_list.h"
#include "platform/support/platform_test_support.h"
#include "render/raster/skia_render_context.h"
#include "ui/controls/theme/theme.h"
#include "ui/window/factory/default_window_factory.h"

#include <cstdlib>
#include <memory>

class secondary_window_fixture : public headless_platform {
public:
    // The test fonts alone: the system's font set differs between machines.
    static void SetUpTestSuite() {
        setenv("FONTCONFIG_FILE", CORVANE_SOURCE_DIR "/tests/platform/fonts/fonts.conf", 1);
    }
    void SetUp() override {
        headless_platform::SetUp();
        install_raster_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
        main_root = make_sp<control>();
        main_window = factory->create_window(nullptr, 300, 200, "main", 0, main_root.get());
    }
    void TearDown() override {
        headless_platform::TearDown();
        factory.reset();
    }

    std::unique_ptr<default_window_factory> factory;
    SP<control> main_root;
    window* main_window = nullptr;
    secondary_window_list list;
};
