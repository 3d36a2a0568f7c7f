// The builder of a single text entry: a text field in a scroll area inside a text line frame, which
// follows the field's colours and the theme's tints and font.
#pragma once

#include "text/builders/fields/text_builder.h"
#include "ui/builders/containers/scroll_area_builder.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>

class wrap_with_text_entry_builder : public control_builder {
public:
    // The scroll area neither sticks to the top nor lets the field decide which ways it scrolls.
    explicit wrap_with_text_entry_builder(std::unique_ptr<text_builder> field);

    // The field's builder, owned through the scroll area's.
    text_builder* child;
    std::unique_ptr<scroll_area_builder> scroll_area;

    // A field the child cannot update is replaced with a new scroll area; the frame stays and
    // follows the new field.
    void update(control& existing) override;

protected:
    SP<control> make() override;
    // A text line frame whose first child is a scroll area.
    bool accepts(control* existing) override;
};
