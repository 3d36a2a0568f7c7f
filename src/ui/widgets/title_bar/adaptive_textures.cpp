// The process-wide tables of caption-button images: name to texture id, and texture id to the
// controls waiting for it.
#include "ui/widgets/title_bar/adaptive_textures.h"

#include <unordered_map>
#include <vector>

#include "core/concurrency/thread.h"
#include "platform/px_appearance.h"
#include "render/texture/texture_cache.h"
#include "ui/controls/tree/control.h"

namespace {

struct adaptive_tables {
    std::unordered_map<std::string, uint32_t> ids;
    std::unordered_map<uint32_t, std::vector<SP<control>>> waiting;
};

// Never destroyed: waiting controls must not be released after the platform has gone.
adaptive_tables& tables() {
    static auto* t = new adaptive_tables;
    return *t;
}

const char* generation_prefix() {
    const int generation = px_windows_generation();
    if (generation >= 10)
        return "win10-";
    return generation >= 8 ? "win8-" : "win7-";
}

void texture_arrived(uint32_t id, void*) {
    auto found = tables().waiting.find(id);
    if (found == tables().waiting.end())
        return;
    // Taken out first: a repaint may ask for more images.
    const std::vector<SP<control>> controls = std::move(found->second);
    tables().waiting.erase(found);
    for (const SP<control>& c : controls)
        c->invalidate();
}

} // namespace

uint32_t load_adaptive_texture(const std::string& name, control* waiting, const char* file) {
    assert_main_thread();
    adaptive_tables& t = tables();
    uint32_t id = 0;
    if (auto found = t.ids.find(name); found != t.ids.end()) {
        id = found->second;
    } else {
        std::string path = adaptive_texture_folder;
        path += file ? std::string(file) : generation_prefix() + name + ".png";
        id = px_load_texture(path, &texture_arrived, nullptr);
        t.ids.emplace(name, id);
    }
    if (!waiting || px_texture_loaded(id))
        return id;
    t.waiting[id].emplace_back(waiting);
    return id;
}

std::array<uint32_t, 3> load_adaptive_textures(const std::string& name, control* waiting) {
    return {load_adaptive_texture(name, waiting), load_adaptive_texture(name + "@1.25x", waiting),
            load_adaptive_texture(name + "@1.5x", waiting)};
}

void clear_adaptive_textures() {
    adaptive_tables& t = tables();
    t.waiting.clear();
    for (const auto& [name, id] : t.ids)
        px_release_texture(id);
    t.ids.clear();
}
