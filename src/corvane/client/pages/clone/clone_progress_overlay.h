// The clone form with its progress laid over it: the form sizes the container, the progress takes
// the whole of it.
#pragma once

#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/basic_container_control.h"

#include <memory>

// Main thread.
class clone_progress_overlay_control : public basic_container_control {
public:
    control* form() const { return form_.get(); }
    control* overlay() const { return overlay_.get(); }
    // Each replaces the one before (null removes it); the overlay stays above the form.
    void set_form(SP<control> form);
    void set_overlay(SP<control> overlay);

    measure_result measure(vec2 available) override;
    void on_layout() override;

private:
    SP<control> form_;
    SP<control> overlay_;
};

class clone_progress_overlay_builder : public control_builder {
public:
    clone_progress_overlay_builder(std::unique_ptr<control_builder> form,
                                   std::unique_ptr<control_builder> overlay)
        : form(std::move(form)), overlay(std::move(overlay)) {}

    std::unique_ptr<control_builder> form;
    std::unique_ptr<control_builder> overlay;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
