// Menu trees as menu files declare them, the per-opening state a delegate decides, and the
// delegate that runs and queries menu commands.
#pragma once

#include "platform/key_names.h"

#include <string>
#include <vector>

struct px_window_t;

// One menu entry. The strings live in the arena that owns the tree.
struct menu_item_t {
    const char* caption = "";
    // The command name, or the name, one blank and the JSON arguments.
    const char* command = "";
    // Absent when the entry has no access key.
    const char* mnemonic = nullptr;
    bool checkbox = false;
    std::vector<menu_item_t> children;
};

// What an entry shows while its menu is open; the caption comes in as the entry's own.
struct menu_item_state {
    std::string caption;
    bool enabled = true;
    bool checked = false;
    bool visible = true;
};

class px_menu_delegate {
public:
    virtual ~px_menu_delegate() = default;
    // The entry was chosen. With position_given the user data points at the vec2 (window DIP)
    // where the menu opened; with_event asks for the current modifier keys in the arguments.
    virtual void run(const char* command, px_window_t* window, void* user_data, bool position_given,
                     bool with_event) = 0;
    // The entry's state and the key sequence bound to its command.
    virtual void query(const char* command, px_window_t* window, void* user_data, menu_item_state& state,
                       std::vector<keystroke>& keys) = 0;
};
