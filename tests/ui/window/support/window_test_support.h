// The window tests' fixture: the headless platform on a manual clock with the raster renderer, a
// window factory, and an owner that records what its windows tell it.
#pragma once

#include "platform/support/platform_test_support.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/raster/skia_render_context.h"
#include "ui/controls/tree/window.h"
#include "ui/window/factory/default_window_factory.h"
#include "ui/window/impl/window_impl.h"
#include "ui/window/support/test_control.h"

class recording_owner : public window_handler {
public:
    int destroyed = 0;
    int close_requests = 0;
    bool close_answer = true;
    void close_request(std::function<void(bool)> reply) override {
        ++close_requests;
        reply(close_answer);
    }
    void window_destroyed(window&) override { ++destroyed; }
};

class window_test : public headless_platform {
protected:
    void SetUp() override {
        headless_platform::SetUp();
        install_raster_renderer();
        factory = std::make_unique<default_window_factory>(nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        headless_platform::TearDown();
        factory.reset();
    }

    // A window of the factory, shown, with every queued message handled.
    window_impl* open(control* root, double width = 200, double height = 100, window* parent = nullptr) {
        window* w = factory->create_window(parent, width, height, "test", 0, root);
        if (!w)
            return nullptr;
        w->set_handler(&owner);
        w->show();
        pump();
        return static_cast<window_impl*>(w);
    }

    // Pointer input to a native window, each handled before it returns.
    void pointer_press(px_window_t* native, vec2 p, int32_t button = px_button_left) {
        px_headless_button(native, button, true, p);
        pump();
    }
    void pointer_release(px_window_t* native, vec2 p, int32_t button = px_button_left) {
        px_headless_button(native, button, false, p);
        pump();
    }
    void pointer_move(px_window_t* native, vec2 p) {
        px_headless_motion(native, p);
        pump();
    }

    std::unique_ptr<default_window_factory> factory;
    recording_owner owner;
    std::vector<std::string> notes;
};
