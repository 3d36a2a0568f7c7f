// Tab and Shift+Tab move the keyboard focus among a control's focusable descendants. Windows,
// dialogs and containers call this from preview_event, so the key is seen before the focused
// control gets it.
#pragma once

class control;
struct px_event_t;

// True when the event was Tab or Shift+Tab and was used: a key-down that moved the focus, or the
// matching key-up. An open completion list on the focus chain keeps Tab for itself.
bool handle_tab_navigation(control& c, const px_event_t& event, control** out);
