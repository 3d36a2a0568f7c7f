// The layout factory of the program's text views: every view is laid out and drawn by a token
// renderer.
#pragma once

#include "text/buffer/view/token_layout.h"

class token_renderer_factory final : public token_layout_factory {
public:
    SP<token_layout> make_layout(const token_layout_request& request) override;
};
