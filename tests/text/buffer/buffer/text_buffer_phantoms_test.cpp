// The buffer's scope questions and phantoms, answered by its storage.
#include "text/buffer/support/buffer_fixture.h"
#include "text/storage/support/counted_phantom.h"

#include <gtest/gtest.h>

namespace {

TEST(text_buffer_phantoms, ids_count_from_one_and_listeners_hear_adds_and_erases) {
    int destroyed = 0;
    int told = 0;
    {
        buffer_fixture f(U"int a; /* note */\nb");
        f.buffer->add_phantoms_callback(&f, [&] { ++told; });
        // Two elements give two distinct addresses, which are the keys.
        const char keys[2] = {};
        auto object = std::make_unique<counted_phantom>(&destroyed);
        // Kept to look at the object after ownership has moved to the buffer.
        const PhantomObject* first = object.get();
        EXPECT_EQ(f.buffer->add_phantom(&keys[0], {3, 3}, std::move(object), 0), 1u);
        EXPECT_EQ(first->id, 1u) << "the object learns its id";
        // The region is given reversed, and phantom_region below answers with it in order, 2 to 8.
        EXPECT_EQ(f.buffer->add_phantom(&keys[1], {8, 2}, std::make_unique<counted_phantom>(&destroyed), 3),
                  2u);
        EXPECT_EQ(told, 2);
        const text_region region = f.buffer->phantom_region(&keys[1]);
        EXPECT_EQ(region.a, 2);
        EXPECT_EQ(region.b, 8);
        f.buffer->erase_phantoms(&keys[1]);
        // The 3 matches the place of the first phantom, {3, 3}, not its id, which is 1. After this
        // call both phantoms have been destroyed.
        f.buffer->erase_phantom(3);
        EXPECT_EQ(told, 4);
        EXPECT_EQ(destroyed, 2);
        EXPECT_EQ(f.buffer->add_phantom(&keys[0], {0, 0}, std::make_unique<counted_phantom>(&destroyed), 0),
                  3u)
            << "ids keep counting after removals";
        EXPECT_FALSE(f.buffer->refresh_phantoms());
        // Two adds, two erases and one more add; the refresh, which had nothing to change, told
        // nobody.
        EXPECT_EQ(told, 5);
        EXPECT_EQ(f.text(), U"int a; /* note */\nb");
        f.buffer->remove_callbacks(&f);
    }
    // The phantom still held goes with the buffer at the end of the block.
    EXPECT_EQ(destroyed, 3);
}

TEST(text_buffer_phantoms, scope_questions_forward_to_the_storage) {
    buffer_fixture f(U"int a; /* note */\nb");
    EXPECT_EQ(f.buffer->scope_at(9), f.loader.lexer->comment);
    EXPECT_TRUE(f.buffer->match_selector(9, "comment.block"));
    EXPECT_FALSE(f.buffer->match_selector(0, "comment"));
    text_region comment;
    // The comment opens at 7 and its last character is at 16, so the region's end is 17, where the
    // line break stands.
    ASSERT_TRUE(f.buffer->selector_region(10, "comment", comment));
    EXPECT_EQ(comment.a, 7);
    EXPECT_EQ(comment.b, 17);
    const text_region after = f.buffer->token_region(10, true);
    EXPECT_EQ(after.a, 7);
    EXPECT_EQ(after.b, 17);
    // Position 7 is the border between two tokens, and false asks for the one on the left.
    const text_region before = f.buffer->token_region(7, false);
    EXPECT_LE(before.b, 7) << "the token before the position";
}

} // namespace
