// The text of a hunk's pane: its display lines as one read-only buffer, already lexed, and the
// settings layers every view of a hunk reads.
#pragma once

#include "core/memory/ref_counted.h"
#include "corvane/lexed/display/lexed_diff.h"

#include <vector>

class TextBufferView;
class settings;
class settings_loader;
class text_control_environment;

// "Base File", "Preferences", the syntax's own settings, the view's own file and "Diff - Theme", a
// later layer winning, with "syntax" set to the syntax's path (the buffers are lexed already, so
// no view relexes them).
SP<settings> layered_view_settings(settings_loader* loader, const std::string& syntax_path,
                                   const std::string& view_file);
// What a diff or blame view reads: the layers above with "Diff" as the view's own file.
SP<settings> diff_view_settings(settings_loader* loader, const std::string& syntax_path);
// The same for a hunk of the syntax (none: plain text).
SP<settings> hunk_settings(settings_loader* loader, const Syntax* syntax);

// A view on a new read-only buffer holding the tokens, lines ending in their line feed. The final
// line feed is left out unless keep_closing_line: a buffer shows an empty line after it, which
// only a side's real closing line may fill.
SP<TextBufferView> make_hunk_view(text_control_environment& environment, const SP<settings>& values,
                                  const SP<Syntax>& syntax, const std::vector<lexed_token>& tokens,
                                  bool keep_closing_line);

// Whether a pane's number list ends in the row after its last line feed: it holds one more entry
// than the tokens have lines.
bool has_closing_row(const std::vector<lexed_token>& tokens, size_t number_count);
