// Token renderers for the program's text views.
#include "text/view/render/token_renderer_factory.h"

#include "text/view/render/token_renderer.h"

SP<token_layout> token_renderer_factory::make_layout(const token_layout_request& request) {
    return make_sp<TokenRenderer>(request);
}
