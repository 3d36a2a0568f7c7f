// The merge view's texts: base, ours and theirs lexed with the merge colouring in their scopes,
// and the merged text.
#pragma once

#include "core/text/substring.h"
#include "corvane/lexed/display/lexed_diff.h"

// Clears and fills the whole merge. The three texts are lexed with their line ends normalised when all three
// are pure CRLF text with at least one CRLF among them, else with their line ends kept.
void build_merge_lines(lexed_merge& out, substring base, substring ours, substring theirs,
                       character_encoding encoding, const SP<Syntax>& syntax);
