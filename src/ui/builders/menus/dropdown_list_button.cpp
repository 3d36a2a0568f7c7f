// Dropdown list buttons: their popup, the delegate that reports the choice, and their builders.
#include "ui/builders/menus/dropdown_list_button.h"

#include <memory>

#include "core/memory/memory_arena.h"
#include "platform/menu/px_menu.h"
#include "ui/builders/controls/button_builders.h"
#include "ui/builders/menus/dropdown_button_control.h"
#include "ui/controls/themed/themed_control.h"
#include "ui/controls/tree/window.h"

namespace {

// Reports the chosen entry's value to the button; holds the button while the menu is open.
class list_selection_delegate final : public px_menu_delegate {
public:
    explicit list_selection_delegate(dropdown_list_button_control* button) : button_(button) {}

    // An entry's value travels as the menu item's command, so the text that arrives here is the
    // value itself; it goes to the callback and is not run as a command.
    void run(const char* command, px_window_t*, void*, bool, bool) override { entry_chosen(command); }
    void query(const char*, px_window_t*, void*, menu_item_state&, std::vector<keystroke>&) override {}

private:
    void entry_chosen(const char* command) {
        // The callback is read from the button at the time of the choice, so one set by an update
        // while the menu is open is the one that gets the value.
        if (button_->on_select)
            button_->on_select(command);
    }

    SP<dropdown_list_button_control> button_;
};

} // namespace

void dropdown_list_button_control::show_list() {
    px_window_t* native = window() ? window()->native_window() : nullptr;
    if (!native)
        return;
    const vec2 corner = dropdown_corner(*this);
    auto arena = std::make_unique<memory_arena>(4096, 4096);
    menu_item_t root;
    for (const auto& [entry_value, caption] : entries) {
        menu_item_t item;
        // The texts are copied into the arena that goes along with the menu, because an update can
        // replace entries while the menu is still open.
        item.caption = arena->copy_c_str(caption);
        item.command = arena->copy_c_str(entry_value);
        root.children.push_back(std::move(item));
    }
    if (root.children.empty())
        return;
    px_show_context_menu_with(native, corner, std::move(root), std::move(arena),
                              std::make_unique<list_selection_delegate>(this));
}

SP<control> dropdown_list_button_builder::make() {
    SP<dropdown_list_button_control> button(new dropdown_list_button_control);
    // A plain pointer, since the button owns this callback: an owning one would make the button
    // keep itself alive.
    button->set_on_click([b = button.get()] { b->show_list(); });
    update(*button);
    return button;
}

void dropdown_list_button_builder::update(control& existing) {
    auto& button = static_cast<dropdown_list_button_control&>(existing);
    button.entries = std::move(entries);
    // A moved-from vector has no promised content; clearing makes the builder's list empty for
    // certain. One builder can therefore fill one button once.
    entries.clear();
    button.on_select = on_select;
    button.tool_tip = tool_tip;
    button.tool_tip_command = tool_tip_command_of(command_name);
    if (!label.empty())
        button.set_label(label);
    if (theme_class)
        button.set_class(theme_class);
}

bool dropdown_list_button_builder::accepts(control* existing) {
    return dynamic_cast<dropdown_list_button_control*>(existing) != nullptr;
}

SP<control> icon_dropdown_list_button_builder::make() {
    SP<dropdown_list_button_control> button(new dropdown_list_button_control);
    button->set_on_click([b = button.get()] { b->show_list(); });
    // The icon child must be in place before update runs, because update sets the class on
    // first_child.
    button->add_child(SP<control>(new themed_control).get());
    update(*button);
    return button;
}

void icon_dropdown_list_button_builder::update(control& existing) {
    dropdown_list_button_builder::update(existing);
    // Without an icon class the child gets the empty one, so the icon of an earlier render does
    // not stay behind.
    existing.first_child()->set_class(icon_class ? icon_class : "");
}

bool icon_dropdown_list_button_builder::accepts(control* existing) {
    // A list button whose first child is not a themed control is refused, so update does not put
    // the icon class on some other child.
    return dropdown_list_button_builder::accepts(existing) &&
           dynamic_cast<themed_control*>(existing->first_child()) != nullptr;
}
