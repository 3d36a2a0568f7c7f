// What a text control's popups and annotation notes ask of the text control that shows them; the
// control implements it and outlives its popups.
#pragma once

#include <cstdint>

class TextBufferView;
class annotation_html_control;
class control;
class text_control_popup_window;
struct rgba8;

class popup_owner {
public:
    // The control the popups are placed against; it is ref-counted, so a pending hide keeps it.
    virtual control& popup_anchor() = 0;
    virtual TextBufferView& popup_view() = 0;
    // The gutter's width on whole device pixels.
    virtual double gutter_width() = 0;
    // Whether popup is the one the control shows now.
    virtual bool shows_popup(const text_control_popup_window* popup) const = 0;
    // The bits the open popup was shown with.
    virtual uint32_t open_popup_flags() const = 0;
    virtual void hide_popup() = 0;
    // Places the popup again; hides it when its place cannot be shown.
    virtual void reposition_popup() = 0;
    // Opens the popup listing every annotation of the note's row.
    virtual void add_annotation_popup(annotation_html_control* note) = 0;
    // The colour behind the text, which the notes are drawn against.
    virtual bool text_background(rgba8& color) = 0;

protected:
    // Never owned through this interface.
    ~popup_owner() = default;
};
