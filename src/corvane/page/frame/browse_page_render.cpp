/*
 * Answers every render request with a new empty builder, ignoring the page, context, changes and
 * post callback.
 */
#include "corvane/page/frame/browse_page_render.h"

#include "corvane/client/pages/empty_builder.h"

std::unique_ptr<control_builder> render_browse_page(const browse_page&, const repo_client_context&,
                                                    const browse_page_changes&, const browse_page_post&) {
    return std::make_unique<empty_builder>();
}
