// The effect rules of incoming and outgoing drags, and which dropped URIs become local paths.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/drag/drop_effects.h"
#include "platform/drag/uri_list.h"
#include "platform/px_drag.h"
#include "platform/px_event.h"
#include "platform/support/drag_test_support.h"

namespace {

using test_support::effects::copy;
using test_support::effects::move;
// These stand in for the modifier masks in the tables below, where 0 means that no key is held.
constexpr uint32_t ctrl = px_mod_ctrl;
constexpr uint32_t shift = px_mod_shift;

TEST(drop_effects, keys_reduce_what_the_source_allows_and_pick_the_reported_effect) {
    struct row {
        uint32_t source;
        uint32_t modifiers;
        uint32_t allowed;
    };
    // The keys only take effects away: Shift over a source that offers just a copy gives 0, with
    // no fallback to copy. Ctrl wins when both keys are held, Alt changes nothing, and source bits
    // other than copy and move are dropped, so 0xFF becomes copy | move.
    const row allowed_rows[] = {
        {copy | move, 0, copy | move},
        {copy | move, ctrl, copy},
        {copy | move, shift, move},
        {copy | move, ctrl | shift, copy},
        {copy, shift, 0},
        {move, ctrl, 0},
        {0xFF, 0, copy | move},
        {copy, px_mod_alt, copy},
    };
    for (const row& r : allowed_rows)
        EXPECT_EQ(incoming_allowed_effects(r.source, r.modifiers), r.allowed)
            << r.source << " " << r.modifiers;

    struct report {
        uint32_t chosen;
        uint32_t modifiers;
        uint32_t reported;
    };
    // The report names one effect at most. With both bits chosen it is move unless Ctrl is held.
    // With one bit chosen the keys no longer count, so move with Ctrl stays move. A value with
    // neither bit, such as 4, reports 0.
    const report reports[] = {
        {0, 0, 0},
        {copy, 0, copy},
        {move, 0, move},
        {copy | move, 0, move},
        {copy | move, ctrl, copy},
        {move, ctrl, move},
        {copy | move, shift, move},
        {4, 0, 0},
    };
    for (const report& r : reports)
        EXPECT_EQ(reported_drop_effect(r.chosen, r.modifiers), r.reported) << r.chosen << " " << r.modifiers;

    // What an outgoing drag asks for.
    EXPECT_EQ(requested_drag_effect(copy | move, 0), move);
    EXPECT_EQ(requested_drag_effect(copy | move, ctrl), copy);
    EXPECT_EQ(requested_drag_effect(copy, 0), copy);
    // Unlike the incoming rule, a key that asks for an effect the source lacks is ignored here, so
    // Shift on a copy-only drag still requests copy instead of 0.
    EXPECT_EQ(requested_drag_effect(copy, shift), copy);
    EXPECT_EQ(requested_drag_effect(move, ctrl), move);
}

TEST(dropped_uris, only_local_file_uris_with_clean_escapes_become_paths) {
    struct row {
        const char* uri;
        std::optional<std::string> path;
    };
    // The host must be empty or exactly localhost in any letter case; a name that merely starts
    // with it is refused. The two slashes are required, and so is a path after the host. Escapes
    // need two hex digits and may not decode to NUL, while %2F does become a slash.
    const row rows[] = {
        {"file:///x/a%20b", "/x/a b"},      {"file://localhost/x", "/x"},
        {"FILE://LocalHost/x%2Fy", "/x/y"}, {"file:///%C3%A9t%c3%a9", "/\xC3\xA9t\xC3\xA9"},
        {"file://host/x", std::nullopt},    {"file://localhost.evil/x", std::nullopt},
        {"file:///x%00y", std::nullopt},    {"file:///x%0", std::nullopt},
        {"file:///x%zz", std::nullopt},     {"file:x", std::nullopt},
        {"file:/x", std::nullopt},          {"http://localhost/x", std::nullopt},
        {"file://", std::nullopt},
    };
    for (const row& r : rows)
        EXPECT_EQ(local_path_of_file_uri(r.uri), r.path) << r.uri;
    // A raw NUL inside the URI is refused like an escaped one.
    EXPECT_EQ(local_path_of_file_uri(substring("file:///a\0b", 11)), std::nullopt);
}

TEST(dropped_uris, a_list_with_any_refused_entry_delivers_nothing) {
    using paths = std::vector<std::string>;
    // Lines starting with # are skipped, and both CRLF and a bare LF end an entry.
    EXPECT_EQ(local_paths_of_uri_list("# from a file manager\r\nfile:///a\r\nfile:///b%20c\r\n"),
              (paths{"/a", "/b c"}));
    EXPECT_EQ(local_paths_of_uri_list("file:///a\nfile:///b"), (paths{"/a", "/b"}));
    // Some sources end the list with a NUL.
    EXPECT_EQ(local_paths_of_uri_list(substring("file:///a\r\n\0", 12)), (paths{"/a"}));
    // The good entry before the refused one is lost too, so a caller never acts on part of a drop.
    EXPECT_EQ(local_paths_of_uri_list("file:///a\r\nfile://host/b\r\n"), std::nullopt);
    EXPECT_EQ(local_paths_of_uri_list("file:///a\r\nfile:///%00\r\n"), std::nullopt);
    // A list that yields no path is refused as well, instead of giving an empty vector.
    EXPECT_EQ(local_paths_of_uri_list("# only a comment\r\n"), std::nullopt);
    EXPECT_EQ(local_paths_of_uri_list(""), std::nullopt);
}

} // namespace
