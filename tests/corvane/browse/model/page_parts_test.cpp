#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/records/page_parts.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using refs_and_history = page_parts<browse_refs_state, browse_history_state>;
using refs_read = page_parts<const browse_refs_state>;

// A record never hands out more than it was given: no part it lacks, no write access to a part it
// only reads, none from a page it may only read.
static_assert(std::is_convertible_v<browse_page&, refs_and_history>);
static_assert(std::is_convertible_v<const browse_page&, refs_read>);
static_assert(!std::is_convertible_v<const browse_page&, refs_and_history>);
static_assert(std::is_convertible_v<refs_and_history, refs_read>);
static_assert(!std::is_convertible_v<refs_read, page_parts<browse_refs_state>>);
static_assert(
    !std::is_convertible_v<refs_read, page_parts<const browse_refs_state, const browse_mode_state>>);
static_assert(std::is_convertible_v<refs_read, const browse_refs_state&>);
static_assert(!std::is_convertible_v<refs_read, browse_refs_state&>);

} // namespace

TEST(page_parts, records_made_from_records_reach_the_page_itself) {
    browse_page page;
    const refs_and_history whole = page;
    const refs_read narrowed = whole;
    const browse_refs_state& lent = narrowed;
    EXPECT_EQ(&narrowed.refs(), static_cast<const browse_refs_state*>(&page));
    EXPECT_EQ(&lent, static_cast<const browse_refs_state*>(&page));
    EXPECT_EQ(&whole.history(), static_cast<browse_history_state*>(&page));

    // A step given the record changes the page it came from.
    whole.refs().refs_filter = "topic";
    EXPECT_EQ(page.refs_filter, "topic");
}
