// Inserting snippet content at every selection of a view, with its fields as the view's snippet
// fields and the first field selected, as one undoable edit.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/unicode.h"
#include "text/snippets/content/snippet_content.h"
#include "text/storage/records/text_region.h"

#include <cstdint>

class MetaInfoManager;
class TextBufferView;

// Each selection (and erase_before characters in front of its start) is replaced by the content
// expanded with the caller's variables and the selection's own. Content that does not parse
// changes nothing. meta supplies the shell variables; null: none.
void insert_snippet(const SP<TextBufferView>& view, int32_t erase_before, u32_range content,
                    const snippet_variables& variables, const MetaInfoManager* meta);

// The variables the expansion at one region sees: the caller's, then the selection's, the file's,
// the tab settings', the scope's and the shell variables, a later one replacing an earlier one.
snippet_variables snippet_region_variables(TextBufferView& view, const text_region& region,
                                           const snippet_variables& variables, const MetaInfoManager* meta);
