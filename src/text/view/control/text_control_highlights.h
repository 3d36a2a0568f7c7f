// Turning a view's highlight list and gutter data into what the text renderer and the gutter
// painter take, with the process-wide textures of gutter icons.
#pragma once

#include "text/view/render/gutter_renderer.h"
#include "text/view/render/line_drawing.h"

class TextBufferView;

// Brackets, tags, keyed region sets and the match-selection highlight of the visible text.
void add_view_highlights(TextBufferView& view, line_draw_request& frame);
// The icons whose textures have loaded and the modification marks of the visible lines. An icon
// still loading is requested once; when it arrives the view's refresh callbacks run.
void add_gutter_data(TextBufferView& view, gutter_inputs& in);
