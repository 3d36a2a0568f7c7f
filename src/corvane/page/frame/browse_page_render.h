// The repository page's render: the browse page model as one tree of control builders, keyed by
// the working directory. The application puts it in the tab loop's context.
#pragma once

#include "corvane/browse/page/browse_page_message.h"

#include <memory>

class browse_page;
struct browse_page_changes;
struct repo_client_context;
class control_builder;

std::unique_ptr<control_builder> render_browse_page(const browse_page& page,
                                                    const repo_client_context& context,
                                                    const browse_page_changes& changes,
                                                    const browse_page_post& post);
