// Indent guides: the normal guides of every indented line, the stack guides of the blocks the
// caret's line is in and the active guide of its own block.
#pragma once

#include "text/view/render/line_drawing.h"

#include <vector>

class Canvas;
class TokenRenderer;

// lines: the records of the frame's walk, completed here (the caret's line, the line after the
// view, white-space lines taking the next line's levels) before the guides are drawn.
void draw_indent_guides(TokenRenderer& renderer, Canvas& canvas, std::vector<line_record>& lines,
                        const line_draw_request& request, text_region visible);
