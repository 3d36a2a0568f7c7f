// XZ documents decoded piece by piece, within the bound set for them.
#include "corvane/self_update/xz_stream.h"

#include "corvane/self_update/download_update.h"
#include "support/tls_test_server.h"

#include <gtest/gtest.h>

namespace {

// Checks the XZ decoder's output bound and end detection, the connection handler's treatment of a
// cut document, and the package output limit. The first test packs 20,000 lines, feeds them in
// pieces under three pairs of limit and length, and then gives the handler half of the same packed
// bytes. The second compares package_output_limit with sums worked out by hand.
TEST(xz_stream, decodes_in_pieces_and_refuses_output_past_its_bound_or_a_cut_stream) {
    std::string document;
    for (int i = 0; i < 20000; ++i)
        document += "line " + std::to_string(i) + "\n";
    const std::string packed = update_test::xz_compress(document);
    struct row {
        std::size_t limit;
        std::size_t fed; // bytes of the packed stream fed, 4096 at a time
        bool finished;
        const char* what;
    };
    const row rows[] = {
        {document.size(), packed.size(), true, "exactly the bound"},
        {document.size() - 1, packed.size(), false, "one byte past the bound"},
        {64u << 20, packed.size() - 1, false, "cut before its end"},
    };
    for (const row& r : rows) {
        xz_stream stream(r.limit);
        for (std::size_t at = 0; at < r.fed; at += 4096)
            stream.feed(packed.data() + at, std::min<std::size_t>(4096, r.fed - at));
        EXPECT_EQ(stream.finished(), r.finished) << r.what;
        if (r.finished)
            EXPECT_EQ(stream.output(), document);
        EXPECT_LE(stream.output().size(), r.limit + 1) << r.what;
    }

    // The handler hands over nothing but a whole document.
    std::string target;
    xz_string_http_connection_handler cut(target, 64u << 20);
    ASSERT_TRUE(cut.on_response(200, 0));
    cut.on_data(packed.data(), static_cast<std::uint32_t>(packed.size() / 2));
    // Completion is reported with true, yet target must stay empty, because half of the packed
    // bytes do not form a whole stream.
    cut.on_complete(true);
    EXPECT_TRUE(target.empty());
}

TEST(package_output_limit, allows_twice_the_listed_bytes_and_room_for_the_rest) {
    EXPECT_EQ(package_output_limit({}), 16u << 20);
    // 1000 + 24 listed bytes doubled make 2048, on top of the 16 MiB an empty list gets.
    EXPECT_EQ(package_output_limit({{"a", 1000, "", 0}, {"b", 24, "", 0}}), (16u << 20) + 2048 + 512);
    // Twice this length no longer fits in 32 bits, so the limit stops at the largest 32-bit value.
    EXPECT_EQ(package_output_limit({{"a", 0xFFFFFFFF, "", 0}}), 0xFFFFFFFFu);
}

} // namespace
