// The pointer-selection tests' fixture: text areas in a headless window on a manual clock, whose
// pointer bindings are the shipped ones, and pointer input aimed at text positions.
#pragma once

#include "platform/px_event.h"
#include "platform/px_headless.h"
#include "platform/support/json_values.h"
#include "platform/window/pointer_binding.h"
#include "render/support/text_font_support.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/view/support/selection_scene.h"
#include "ui/window/support/window_test_support.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace test_support {

inline value shipped_mousemap() {
    std::ifstream file(std::string(CORVANE_SOURCE_DIR) + "/res/Default/Default.velvane-mousemap");
    std::stringstream text;
    text << file.rdbuf();
    return parse_value(text.str());
}

class text_mouse_test : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        test_support::use_test_fonts();
        parse_pointer_bindings(pointers, shipped_mousemap());
        factory = std::make_unique<default_window_factory>(nullptr, &pointers, nullptr);
    }
    void TearDown() override {
        close_window();
        window_test::TearDown();
    }

    // Closes the window (its destruction is deferred to a timer), then drops the scene.
    void close_window() {
        if (w) {
            const int before = owner.destroyed;
            w->close();
            for (int i = 0; i < 20 && owner.destroyed == before; ++i) {
                clock.advance(20);
                pump();
            }
            w = nullptr;
        }
        scene.reset();
    }

    void open_scene(std::vector<std::string> texts, bool gutter = false) {
        scene = std::make_unique<selection_scene>(texts, gutter);
        w = open(scene->root.get(), selection_scene::width, selection_scene::height);
        ASSERT_NE(w, nullptr);
        native = w->native_window();
        px_headless_focus(native, true);
        pump();
    }

    // Presses (clicks times, the last one held) at from, moves to to and releases there.
    void drag(vec2 from, vec2 to, uint32_t modifiers = 0, int clicks = 1) {
        // Far apart in time from the last press: no double click by accident.
        clock.advance(5000);
        for (int i = 1; i < clicks; ++i) {
            px_headless_button(native, px_button_left, true, from, modifiers);
            px_headless_button(native, px_button_left, false, from, modifiers);
        }
        px_headless_button(native, px_button_left, true, from, modifiers);
        pump();
        px_headless_motion(native, to, modifiers);
        pump();
        px_headless_button(native, px_button_left, false, to, modifiers);
        pump();
    }

    // Sets the selection as a command would, telling the selection listeners.
    void select(size_t area, std::vector<text_region> regions) {
        TextBufferView& view = scene->texts[area]->view();
        region_set_elements(view.selection()->regions()) = std::move(regions);
        view.buffer().notify_selection(&view);
    }

    pointer_binding_table pointers;
    std::unique_ptr<selection_scene> scene;
    window_impl* w = nullptr;
    px_window_t* native = nullptr;
};

} // namespace test_support
