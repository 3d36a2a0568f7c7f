// The welcome page on screen: the dialog centred over a backdrop that only shows, never takes the
// pointer.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"

#include <memory>

class overlay_container_control;

// Main thread. Children: the overlay container (holding the content) and then the backdrop.
class welcome_page_control : public basic_container_control {
public:
    welcome_page_control(SP<control> backdrop, SP<control> content);

    control* backdrop() const { return backdrop_.get(); }
    control* content() const { return content_.get(); }
    overlay_container_control* overlay() const { return overlay_.get(); }

    // The backdrop's measurement.
    measure_result measure(vec2 available) override;
    // Backdrop and overlay over the whole page; the content at its natural size, at least 700 scaled
    // wide, centred.
    void on_layout() override;
    // The page itself, then what the overlay has under the point: never the backdrop.
    void controls_at_point(vec2 point, control_list& list) override;
    // A dropped folder opens as a repository.
    bool handle_event(const px_event_t& event) override;

protected:
    ~welcome_page_control() override;

private:
    SP<control> backdrop_;
    SP<control> content_;
    SP<overlay_container_control> overlay_;
};

class welcome_page_builder : public control_builder {
public:
    welcome_page_builder(std::unique_ptr<control_builder> backdrop, std::unique_ptr<control_builder> content)
        : backdrop(std::move(backdrop)), content(std::move(content)) {}

    std::unique_ptr<control_builder> backdrop;
    std::unique_ptr<control_builder> content;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
