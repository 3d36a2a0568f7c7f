// Process-wide text rendering parameters, main thread only.
#include "platform/font/font_rendering_params.h"

#include <vector>

namespace {
// Keeps the parameters in one list, built on first use with a default entry 0, which the setter
// and the lookup share.
std::vector<text_rendering_params>& params_list() {
    static std::vector<text_rendering_params> list{text_rendering_params{}};
    return list;
}
} // namespace

void set_text_rendering_params(std::uint32_t index, const text_rendering_params& params) {
    std::vector<text_rendering_params>& list = params_list();
    // Growing may move the entries, so a pointer from text_rendering_params_at must not be kept
    // across this.
    if (index >= list.size())
        list.resize(index + 1);
    list[index] = params;
}

const text_rendering_params* text_rendering_params_at(std::uint32_t index) {
    const std::vector<text_rendering_params>& list = params_list();
    return index < list.size() ? &list[index] : nullptr;
}
