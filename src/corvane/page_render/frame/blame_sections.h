// The page's blame sections: a blamed file under its header in blame mode, and the blamed lines
// of a file of the tree.
#pragma once

#include "corvane/page_render/frame/page_render_call.h"
#include "ui/builders/protocol/control_builder.h"

#include <memory>
#include <string>

// The file the page blames, at the commit: a header with the title and a Close button over the
// lines in their own scroll area (nothing below the header while the file's text is missing).
std::unique_ptr<control_builder> render_blame_details(const page_render_call& call,
                                                      const ostrel::object_id& commit);
// The blamed lines of one file at a commit, in the tree file view; the loading indicator while the
// file's text is missing.
std::unique_ptr<control_builder>
render_blame_contents(const page_render_call& call, const ostrel::object_id& commit, const std::string& path);
