// An observer of one control: told when it is destroyed, gains or loses focus, and asked for
// commands. The control does not own it; a listener that goes away first removes itself with
// remove_listener.
#pragma once

#include <memory>
#include <vector>

class command;
class control;

// A listener interface: a control reports many related notices to a list of receivers that come
// and go.
class control_listener {
public:
    virtual ~control_listener() = default;
    // From the control's destructor; a listener may delete itself here.
    virtual void control_destroyed(control& c) = 0;
    virtual void focus_gained(control&) {}
    virtual void focus_lost(control&) {}
    // Appends newly made commands to the control's list.
    virtual void create_commands(std::vector<std::unique_ptr<command>>&) {}
};
