// The console panel: the program's log in a read-only, word-wrapped text view that keeps the last
// 3000 lines and follows the end while the user has not scrolled away.
#pragma once

#include "core/base/log.h"
#include "ui/builders/protocol/control_builder.h"
#include "ui/controls/tree/control.h"

class builder_text_control;
class log_message_router;
class text_control_environment;

// Main thread. Registered with the router from construction to destruction.
class console_control : public control, public log_listener {
public:
    static constexpr int64_t kept_lines = 3000;

    // Both must outlive the control. The router replays the lines it kept at once; without a
    // router the console shows no lines.
    console_control(log_message_router* router, text_control_environment* environment);
    ~console_control() override;

    bool preview_event(const px_event_t& event) override;
    measure_result measure(vec2 available) override;
    void on_layout() override;

    // One log line, appended at the end; a line logged while another is being appended is dropped.
    void on_log(const source_location& location, const char* text) override;

    builder_text_control& text() const { return *text_; }
    // The view's vertical offset to its largest, the horizontal one kept.
    void scroll_to_end();

private:
    log_message_router* router_;
    SP<builder_text_control> text_;
};

class console_builder : public basic_control_builder {
public:
    // Not owned; the router must outlive every console made from the builder. It may be null.
    console_builder(text_control_environment* text_environment, log_message_router* router)
        : text_environment(text_environment), router(router) {}

    text_control_environment* text_environment;
    log_message_router* router;

    void update(control& existing) override;

protected:
    SP<control> make() override;
    bool accepts(control* existing) override;
};
