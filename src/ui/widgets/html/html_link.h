// Following a clicked link of an HTML text: "velv:" commands through the menu delegate, web
// addresses through the desktop's opener, anything else nowhere.
#pragma once

#include "core/text/substring.h"
#include "platform/px_event.h"

#include <cstdint>
#include <functional>
#include <string>

class control;

// The hand cursor shown over a link.
inline constexpr int32_t link_cursor_kind = 3;

// run_commands: whether the text was written by the program itself, so that its command links may
// run; outside text must not reach commands. on_link, when set, hears every link instead of the
// opener (commands still run).
void follow_html_link(control& from, const std::string& target, const px_event_t& event, bool run_commands,
                      const std::function<void(substring target)>& on_link);
