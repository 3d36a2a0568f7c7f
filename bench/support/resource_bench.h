// What the resource benchmarks share: a headless platform session, a plain name order and mounting
// a package tree.
#pragma once

#include "core/memory/hash.h"
#include "platform/px_headless.h"
#include "platform/px_platform.h"
#include "ui/resources/loader/resource_loader.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace resource_bench {

inline int32_t compare_names(substring a, substring b) {
    return compare_nocase_fn(a, b);
}

inline name_order plain_order(substring) {
    return {compare_names, substring_hash_nocase};
}

class scanned_flag final : public resources_scanned_callback {
public:
    explicit scanned_flag(bool* done) : done_(done) {}
    void resources_scanned(resource_loader&) override { *done_ = true; }

private:
    bool* done_;
};

struct platform_session {
    platform_session() {
        setenv("CORVANE_PLATFORM", "headless", 1);
        px_headless_configure(px_headless_config{});
        px_init("Corvane", "com.corvane");
    }
    ~platform_session() { px_shutdown(); }
};

// Mounts the folder at "Packages/" and serves the loop until it is listed.
inline void mount_packages(resource_loader& loader, const std::string& root) {
    bool done = false;
    loader.setup_volumes({{"Packages/", root, {}}}, std::make_unique<scanned_flag>(&done));
    while (!done)
        px_pump_message_loop(1);
}

} // namespace resource_bench
