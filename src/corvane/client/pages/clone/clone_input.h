// The clone form's text inputs: a field that can show, after its text and in the placeholder's
// colour, the folder name the clone will create (the text itself never holds it).
#pragma once

#include "text/builders/fields/text_builder.h"

#include <string>

// Main thread.
class clone_input_control : public builder_text_control {
public:
    using builder_text_control::builder_text_control;

    const std::string& suffix() const { return suffix_; }
    // Redraws when it changes.
    void set_suffix(std::string suffix);

    void draw(px_render_context& context, rect clip) override;

private:
    std::string suffix_;
};

class clone_input_builder : public text_builder {
public:
    using text_builder::text_builder;

    // Shown after the text: alone when the text (as a path) ends with '/', else after a separator.
    std::string suffix;

    void update(control& existing) override;

protected:
    SP<builder_text_control> make_control(TextBufferView* view) override;
};
