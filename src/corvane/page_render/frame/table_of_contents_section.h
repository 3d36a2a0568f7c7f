// The page's table of contents: the working directory's groups under the working-directory key
// while the commit dialog shows, else the selected commit's changes or file tree.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>

std::unique_ptr<control_builder> render_table_of_contents(const page_render_call& call);
