// The headless backend's in-process clipboard as the tests see it: what another program would find
// there, and what it can put there. Used whenever no window-system clipboard is running. Main thread.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/px_clipboard.h"

// Replaces the clipboard's contents with (target name, bytes) pairs, as another program's copy (the
// selection clipboard's owner loses it).
void px_headless_clipboard_set(px_clipboard_t clipboard,
                               const std::vector<std::pair<std::string, std::string>>& targets);
// The target names offered, TARGETS first as an owner lists them; empty when the clipboard is empty.
std::vector<std::string> px_headless_clipboard_targets(px_clipboard_t clipboard);
// The bytes of one target; nothing when it is not offered.
std::optional<std::string> px_headless_clipboard_data(px_clipboard_t clipboard, const std::string& target);
// While set, our copies are refused as when another program keeps the clipboard.
void px_headless_clipboard_refuse_copies(bool refuse);
// Empties both clipboards; the selection clipboard's owner loses it.
void px_headless_clipboard_clear();
