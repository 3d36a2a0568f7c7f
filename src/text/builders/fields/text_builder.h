// Builders of editable and read-only text fields: the control they make, and the handler that
// reports the user's edits to the page.
#pragma once

#include "text/view/control/skyline_text_control.h"
#include "ui/builders/protocol/control_builder.h"

#include <functional>
#include <string>

class text_control_environment;

// A text control configured by a builder; its flags are fixed when it is made.
class builder_text_control : public skyline_text_control {
public:
    struct flags {
        bool multi_line = true;
        bool focusable = true;
        bool scrolls_vertically = true;
        bool transparent_background = false;
    };
    builder_text_control(TextBufferView* view, text_control_init_data init, flags f)
        : skyline_text_control(view, init), flags_(f) {}

    bool is_focusable() override { return flags_.focusable; }
    bool is_multi_line() override { return flags_.multi_line; }
    bool paints_background() override { return !flags_.transparent_background; }
    bool scrolls_vertically() override { return flags_.scrolls_vertically; }

private:
    flags flags_;
};

// Its height follows its content at the offered width.
class constant_size_text_control : public builder_text_control {
public:
    using builder_text_control::builder_text_control;
    measure_result measure(vec2 available) override { return size_for_width(available); }
};

// Tells the page about the user's edits; a sync from the page is not reported back.
class text_builder_handler : public skyline_text_control::handler {
public:
    explicit text_builder_handler(skyline_text_control& c) : control(&c) {}
    void text_modified() override {
        if (on_modified && suppress == 0)
            on_modified(control->text());
    }
    // Hears the status text of the selection, such as "1 character selected".
    void selection_modified() override;

    std::function<void(const std::string&)> on_modified;
    std::function<void(const std::string&)> on_selection_changed;
    int32_t suppress = 0;
    skyline_text_control* control;
};

class text_builder : public basic_control_builder {
public:
    text_builder(text_control_environment* environment, std::string text);

    std::function<void(const std::string&)> on_modified;
    // Told the selection's status text after the selection changed.
    std::function<void(const std::string&)> on_selection_changed;
    text_control_environment* environment;
    std::string text;
    std::string placeholder;
    bool read_only = false;
    bool multi_line = true;
    bool focusable = true;
    bool transparent_background = false;
    const char* settings_file = nullptr;
    const char* second_settings_file = nullptr;
    // The buffer is brought back to text on every update, not only on the first.
    bool sync_text = false;
    bool scrolls_vertically = true;

    void set_placeholder(std::string p) { placeholder = std::move(p); }

    void update(control& existing) override;

protected:
    virtual SP<builder_text_control> make_control(TextBufferView* view);
    builder_text_control::flags control_flags() const;
    SP<control> make() override;
    bool accepts(control* existing) override;

private:
    bool creating_ = false;
};

class constant_size_text_builder : public text_builder {
public:
    using text_builder::text_builder;

protected:
    SP<builder_text_control> make_control(TextBufferView* view) override;
};
