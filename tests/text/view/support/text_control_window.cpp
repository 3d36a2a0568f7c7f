// The text control scene painted by a headless window.
#include "text/view/support/text_control_scene.h"
#include "ui/window/support/headless_capture.h"

#include <memory>

namespace test_support {

std::vector<uint32_t> headless_text_control_scene() {
    std::unique_ptr<text_control_scene> scene;
    return headless_window_pixels(text_control_scene::width, text_control_scene::height,
                                  {[&] {
                                       scene = std::make_unique<text_control_scene>();
                                       return static_cast<control*>(scene->root.get());
                                   },
                                   {},
                                   [&] { scene.reset(); }});
}

} // namespace test_support
