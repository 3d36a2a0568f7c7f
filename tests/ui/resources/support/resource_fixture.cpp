/*
 * Runs a resource loader over temporary folders on the headless platform and reports its results
 * as strings. Scans finish only while the message loop is pumped, so mount and rescan_all start
 * the work and then pump until it is done. Changes reach the calls vector through the recording
 * listener; take_calls empties it, and batches makes it comparable.
 */
#include "ui/resources/support/resource_fixture.h"

#include "core/memory/hash.h"
#include "core/memory/memory_arena.h"
#include "core/text/inline_buffer.h"
#include "platform/px_headless.h"
#include "platform/px_watch.h"
#include "ui/resources/catalogue/catalogue.h"
#include "ui/resources/loader/catalogue_resource_volume.h"

#include <algorithm>
#include <cstdlib>

namespace resources_test {

namespace {

// Ranks come before names: "User" (2) sorts after "Zed" (1), although the alphabet has it the
// other way round.
int32_t package_rank(substring name) {
    if (name.equals_nocase("Default"))
        return 0;
    if (name.equals_nocase("User"))
        return 2;
    return 1;
}

int32_t compare_packages(substring a, substring b) {
    const int32_t rank_a = package_rank(a);
    const int32_t rank_b = package_rank(b);
    if (rank_a != rank_b)
        return rank_a < rank_b ? -1 : 1;
    return compare_nocase_fn(a, b);
}

} // namespace

// Any running platform is shut down first, and the environment variable, configuration and clock
// are in place before px_init, so that the new start finds them.
headless_session::headless_session(manual_tick_clock& clock) {
    px_shutdown();
    setenv("CORVANE_PLATFORM", "headless", 1);
    px_headless_configure(px_headless_config{});
    px_set_tick_clock(&clock);
    EXPECT_TRUE(px_init("Corvane", "com.corvane"));
}

// The clock belongs to the caller, so the platform lets go of it, but only after the shutdown,
// which may still need it.
headless_session::~headless_session() {
    px_shutdown();
    px_set_tick_clock(nullptr);
}

// Finds out by trying: a probe watch with an empty callback is started and stopped at once, before
// the local file system it uses goes away.
bool directory_watch_available(const std::string& directory) {
    default_file_system files{px_main_queue, 1};
    px_watch_t* probe = px_watch_directory(
        directory.c_str(), false, &files, [](const char*, int, void*) {}, nullptr);
    if (!probe)
        return false;
    px_watch_stop(probe);
    return true;
}

// The source path plays no part. Comparison and hash both ignore case, as they must agree: names
// that compare equal need equal hashes.
name_order package_order(substring) {
    return {compare_packages, substring_hash_nocase};
}

// For example, begin, "added a", end, begin, end gives one batch holding "added a". Calls inside a
// batch keep their order; only the batches are sorted.
std::vector<std::vector<std::string>> batches(const std::vector<std::string>& calls) {
    std::vector<std::vector<std::string>> result;
    std::vector<std::string> current;
    for (const std::string& call : calls) {
        if (call == "begin") {
            current.clear();
        } else if (call == "end") {
            if (!current.empty())
                result.push_back(current);
        } else {
            current.push_back(call);
        }
    }
    std::sort(result.begin(), result.end());
    return result;
}

resource_fixture::resource_fixture() {
    loader.add_change_listener(this, std::make_unique<recording_listener>(&calls));
}

resource_fixture::~resource_fixture() {
    // This runs before the members are destroyed, so scans finish while the loader, file system
    // and session still exist.
    pump_until_idle();
}

void resource_fixture::mount(const std::vector<volume_spec>& specs) {
    mount(specs, loader);
}

void resource_fixture::mount(const std::vector<volume_spec>& specs, resource_loader& on) {
    bool done = false;
    on.setup_volumes(specs, std::make_unique<scanned_flag>(&done));
    EXPECT_TRUE(pump_until([&] { return done; }));
}

// Looks only at the fixture's own loader, not at another one passed to mount.
void resource_fixture::pump_until_idle() {
    EXPECT_TRUE(pump_until([&] {
        for (const volume_mount& mount : loader.mounts()) {
            auto* volume = dynamic_cast<catalogue_resource_volume*>(mount.volume.get());
            if (volume && volume->mirror().busy())
                return false;
        }
        return true;
    }));
}

void resource_fixture::rescan_all() {
    for (const volume_mount& mount : loader.mounts())
        mount.volume->rescan();
    pump_until_idle();
}

std::vector<std::string> resource_fixture::take_calls() {
    return std::exchange(calls, {});
}

std::string resource_fixture::read(substring path, uint64_t limit) {
    inline_buffer out;
    if (!loader.read_file(path, out, limit))
        return "<none>";
    return out.str();
}

std::vector<std::string> resource_fixture::find_resources(substring pattern) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader.find_resources(pattern, found, arena);
    std::vector<std::string> paths;
    // Each entry is the path, a space and the size. Paths are copied into strings while the arena
    // is still alive.
    for (const file_info& info : found)
        paths.push_back(info.path.to_string() + " " + std::to_string(info.size));
    return paths;
}

std::vector<std::string> resource_fixture::find_resource(substring name, bool keep_user_variants) {
    memory_arena arena(4096, 65536);
    std::vector<file_info> found;
    loader.find_resource(name, keep_user_variants, found, arena);
    std::vector<std::string> paths;
    for (const file_info& info : found)
        paths.push_back(info.path.to_string());
    return paths;
}

} // namespace resources_test
