// The clipboard headless: what a copy offers, how a read picks and decodes the text, the private
// block's framing, and the two clipboards kept apart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/clipboard_contents.h"
#include "platform/px_clipboard.h"
#include "platform/px_headless_clipboard.h"
#include "support/log_capture.h"

namespace {

using targets_list = std::vector<std::pair<std::string, std::string>>;

// Names the private target in this file's tests. A read gets the block back only by asking for the
// same name.
const std::string extra_type = "quillon-extra";

// The expected blocks come from make_private_block itself, so rows that use this check only that
// the block is offered. The byte layout is pinned by the 300-byte test below.
std::string block_of(const std::string& data) {
    return make_private_block(data);
}

// The headless clipboard is reached through free functions, so its contents outlive a test.
// Clearing on both sides keeps one test's copy from showing up in the next.
class clipboard : public ::testing::Test {
protected:
    void SetUp() override { px_headless_clipboard_clear(); }
    void TearDown() override { px_headless_clipboard_clear(); }

    // Every target with its bytes, TARGETS first.
    static targets_list offered(px_clipboard_t which) {
        targets_list list;
        for (const std::string& target : px_headless_clipboard_targets(which))
            list.emplace_back(target, px_headless_clipboard_data(which, target).value_or("<none>"));
        return list;
    }
};

TEST_F(clipboard, a_copy_offers_the_text_forms_html_and_the_private_block) {
    struct copy_case {
        const char* name;
        // The member extra_type hides the file's constant only inside this struct; the rows below
        // still fill it from that constant.
        std::string text, type, extra_type, extra;
        targets_list expected;
    };
    // The order matters: the lists are compared as vectors, so a copy must offer these forms in
    // this sequence, after TARGETS and before STRING.
    const std::string text_forms[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"};
    // STRING gets its own argument because Latin-1 can't hold every character. In the first row é
    // becomes the one byte E9, while the euro sign has no Latin-1 code and becomes "?". The tail
    // holds whatever follows STRING: html, then the private block.
    const auto with_text = [&](const std::string& utf8, const std::string& latin1, targets_list tail) {
        targets_list list{{"TARGETS", "<none>"}};
        for (const std::string& form : text_forms)
            list.emplace_back(form, utf8);
        list.emplace_back("STRING", latin1);
        list.insert(list.end(), tail.begin(), tail.end());
        return list;
    };
    const copy_case cases[] = {
        {"plain text", "a\xC3\xA9\xE2\x82\xAC", "", "", "", with_text("a\xC3\xA9\xE2\x82\xAC", "a\xE9?", {})},
        {"html: the fragment itself", "<b>x</b>", "text/html", "", "",
         with_text("<b>x</b>", "<b>x</b>", {{"text/html", "<b>x</b>"}})},
        {"only exactly text/html is html", "<b>x</b>", "text/HTML", "", "",
         with_text("<b>x</b>", "<b>x</b>", {})},
        {"text with a private block", "t", "", extra_type, "sel\0ection",
         with_text("t", "t", {{extra_type, block_of("sel\0ection")}})},
        {"empty text: only the private block",
         "",
         "text/html",
         extra_type,
         "xy",
         {{"TARGETS", "<none>"}, {extra_type, block_of("xy")}}},
        {"a private block needs data", "t", "", extra_type, "", with_text("t", "t", {})},
        {"a private block needs a type", "t", "", "", "data", with_text("t", "t", {})},
        {"nothing at all empties the clipboard", "", "", "", "", {}},
    };
    for (const copy_case& c : cases) {
        // Fill every kind of format first. A copy that only added or overwrote its own targets
        // would leave "old" html or an "old" block behind, and the last row would not end up
        // empty.
        px_copy_to_clipboard(px_clipboard_t::system, "old", "text/html", extra_type, "old");
        px_copy_to_clipboard(px_clipboard_t::system, c.text, c.type, c.extra_type, c.extra);
        EXPECT_EQ(offered(px_clipboard_t::system), c.expected) << c.name;
    }
}

TEST_F(clipboard, the_private_block_is_counted_little_endian) {
    // 300 needs two count bytes, which makes the byte order visible: 300 is 0x012C, stored as 2C
    // 01 00 00. With the four count bytes the block is 304 long.
    const std::string block = make_private_block(std::string(300, 'z'));
    ASSERT_EQ(block.size(), 304u);
    EXPECT_EQ(block.substr(0, 4), std::string("\x2C\x01\x00\x00", 4));
}

TEST_F(clipboard, a_private_block_never_yields_more_than_it_holds) {
    // The result is the smaller of the count and the bytes after it: count 3 with "abc" gives
    // "abc", count 1 gives "a", and a count of FF FF FF FF with two bytes gives "ab". Lengths are
    // passed explicitly because the literals contain NULs, and "ab" is a separate literal because
    // a and b would otherwise be read as hex digits of the escape before them.
    const struct {
        const char* name;
        std::string block;
        std::string expected;
    } cases[] = {
        {"whole", std::string("\x03\0\0\0abc", 7), "abc"},
        {"count 0", std::string("\0\0\0\0abc", 7), ""},
        {"count beyond the block",
         std::string("\xFF\xFF\xFF\xFF"
                     "ab",
                     6),
         "ab"},
        {"count below the block", std::string("\x01\0\0\0abc", 7), "a"},
        {"shorter than its count field", std::string("\x05\0", 2), ""},
    };
    for (const auto& c : cases) {
        // Setting the targets directly bypasses make_private_block, which is how a block with a
        // wrong count gets onto the clipboard.
        px_headless_clipboard_set(px_clipboard_t::system, {{"UTF8_STRING", "t"}, {extra_type, c.block}});
        // The "stale" start value shows that a read overwrites the caller's string even when the
        // block yields nothing. The result is true in every row, because a bad block does not
        // spoil the text.
        std::string text, extra = "stale";
        EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, extra_type, &extra)) << c.name;
        EXPECT_EQ(extra, c.expected) << c.name;
    }
}

TEST_F(clipboard, a_read_takes_utf8_first_then_latin1_string) {
    // STRING is listed first in the first row, so the reader's own preference decides and not the
    // owner's order. Latin-1 bytes map straight to code points: 85 becomes U+0085 (C2 85), not a
    // Windows-1252 character. Malformed input is replaced piece by piece: C0 AF gives two U+FFFD,
    // while the truncated E2 82 gives one and the "x" after it survives.
    const struct {
        const char* name;
        targets_list targets;
        std::string expected;
    } cases[] = {
        {"UTF8_STRING before STRING",
         {{"STRING", "latin"}, {"UTF8_STRING", "\xC3\xA9t\xC3\xA9"}},
         "\xC3\xA9t\xC3\xA9"},
        {"text/plain;charset=utf-8", {{"text/plain;charset=utf-8", "\xE2\x82\xAC"}}, "\xE2\x82\xAC"},
        {"STRING is Latin-1", {{"STRING", "caf\xE9 \xA9\x85\xFF"}}, "caf\xC3\xA9 \xC2\xA9\xC2\x85\xC3\xBF"},
        {"the text ends at a NUL", {{"UTF8_STRING", std::string("ab\0cd", 5)}}, "ab"},
        {"STRING ends at a NUL too", {{"STRING", std::string("\xE9\0\xE9", 3)}}, "\xC3\xA9"},
        {"malformed UTF-8 reads as U+FFFD",
         {{"UTF8_STRING", "a\xFF"
                          "b\xC0\xAF"}},
         "a\xEF\xBF\xBD"
         "b\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"a cut-off sequence is one U+FFFD, the byte after it stays",
         {{"text/plain;charset=utf-8", "\xE2\x82x\xF0\x9D\x84"}},
         "\xEF\xBF\xBDx\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        px_headless_clipboard_set(px_clipboard_t::system, c.targets);
        std::string text;
        EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr)) << c.name;
        EXPECT_EQ(text, c.expected) << c.name;
    }
}

// The call count tells a callback that never ran from one that ran with empty strings.
struct paste_record {
    int calls = 0;
    std::string text;
    std::string extra;
};

// Matches the callback that px_paste_from_clipboard takes; user_data must point to a paste_record.
// It assigns instead of appending, so the record shows the latest paste only.
void record_paste(void* user_data, const std::string& text, const std::string& extra) {
    paste_record& record = *static_cast<paste_record*>(user_data);
    ++record.calls;
    record.text = text;
    record.extra = extra;
}

TEST_F(clipboard, without_text_the_formats_are_logged_and_nothing_is_pasted) {
    test_support::log_capture log;
    px_headless_clipboard_set(px_clipboard_t::system, {{"image/png", "\x89PNG"}, {"image/bmp", "BM"}});
    paste_record record;
    EXPECT_FALSE(px_paste_from_clipboard(record_paste, &record, px_clipboard_t::system, extra_type));
    EXPECT_EQ(record.calls, 0);
    EXPECT_TRUE(
        log.contains("Unable to extract text from the clipboard, available formats: TARGETS, image/png, "
                     "image/bmp"));

    // A clipboard holding only a private block still yields it, but no text.
    px_copy_to_clipboard(px_clipboard_t::system, "", "", extra_type, "block");
    std::string text = "unchanged", extra;
    // The return value speaks for the text alone: it is false here although the block was
    // delivered.
    EXPECT_FALSE(px_read_clipboard(px_clipboard_t::system, &text, extra_type, &extra));
    EXPECT_EQ(extra, "block");
    EXPECT_TRUE(
        log.contains("Unable to extract text from the clipboard, available formats: TARGETS, " + extra_type));

    px_headless_clipboard_clear();
    EXPECT_FALSE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    EXPECT_TRUE(log.contains("Unable to extract text from the clipboard, available formats: "));
}

TEST_F(clipboard, a_paste_hands_over_text_and_private_block_once) {
    // The block holds a NUL in the middle and the text ends in CR LF. Both must arrive byte for
    // byte, without cutting or line-ending conversion.
    px_copy_to_clipboard(px_clipboard_t::system, "line\r\n", "", extra_type, std::string("\x01\x00\x02", 3));
    paste_record record;
    EXPECT_TRUE(px_paste_from_clipboard(record_paste, &record, px_clipboard_t::system, extra_type));
    EXPECT_EQ(record.calls, 1);
    EXPECT_EQ(record.text, "line\r\n");
    EXPECT_EQ(record.extra, std::string("\x01\x00\x02", 3));

    // A paste that names another private type gets none.
    EXPECT_TRUE(px_paste_from_clipboard(record_paste, &record, px_clipboard_t::system, "other-extra"));
    // The text is still pasted, so the call succeeds, and the empty block replaces the one
    // recorded by the first paste.
    EXPECT_EQ(record.extra, "");
}

TEST_F(clipboard, clipboard_and_selection_are_independent) {
    px_copy_to_clipboard(px_clipboard_t::system, "copied", "", extra_type, "c");
    px_copy_to_clipboard(px_clipboard_t::selection, "selected", "", "", "");
    std::string text, extra;
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, extra_type, &extra));
    EXPECT_EQ(text, "copied");
    EXPECT_EQ(extra, "c");
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::selection, &text, extra_type, &extra));
    EXPECT_EQ(text, "selected");
    // extra still held "c" from the read before, so this also shows that a missing block clears
    // the caller's string.
    EXPECT_EQ(extra, "");

    // Other values copy nothing and read nothing.
    const auto third = static_cast<px_clipboard_t>(2);
    px_copy_to_clipboard(third, "third", "", "", "");
    text = "unchanged";
    EXPECT_FALSE(px_read_clipboard(third, &text, "", nullptr));
    EXPECT_EQ(text, "unchanged");
    // Reading the system clipboard again shows that the copy to the third value did not land there
    // instead.
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::system, &text, "", nullptr));
    EXPECT_EQ(text, "copied");
}

} // namespace

namespace {

// An owner of the selection clipboard that counts the references the platform holds.
struct counting_owner final : px_selection_callback {
    // The parameter hides the member of the same name: the initializer moves the parameter into
    // the member.
    explicit counting_owner(std::string text) : text(std::move(text)) {}
    void primary_text(std::string& out) override {
        ++reads;
        out = text;
    }
    void retain() override { ++held; }
    // Being told of the loss also hands back the reference taken in retain, so held returns to 0
    // after each announce and takeover.
    void lose_primary() override {
        ++lost;
        --held;
    }
    std::string text;
    int reads = 0;
    int held = 0;
    int lost = 0;
};

TEST_F(clipboard, the_selection_clipboard_follows_its_owner_until_another_takes_it) {
    counting_owner first("one"), second("two");
    px_announce_primary_selection(&first);
    px_announce_primary_selection(&first);
    EXPECT_EQ(first.held, 1) << "announcing again changes nothing";
    EXPECT_EQ(first.reads, 0) << "the text is asked for only when read";
    first.text = "one, changed";
    // The text was changed after the announcement and the new one is read, so the platform asks
    // the owner at read time and keeps no copy from the announcement.
    EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), "one, changed");
    EXPECT_FALSE(px_headless_clipboard_data(px_clipboard_t::system, "UTF8_STRING"));

    px_announce_primary_selection(&second);
    EXPECT_EQ(first.lost, 1);
    EXPECT_EQ(first.held, 0);
    EXPECT_EQ(second.held, 1);
    std::string read;
    EXPECT_TRUE(px_read_clipboard(px_clipboard_t::selection, &read, {}, nullptr));
    EXPECT_EQ(read, "two");

    // Withdrawn by the owner itself: it is not told, and the clipboard is empty.
    EXPECT_FALSE(px_withdraw_primary_selection(&first));
    EXPECT_TRUE(px_withdraw_primary_selection(&second));
    EXPECT_EQ(second.lost, 0);
    // As a control does: having withdrawn, the owner lets its own reference go.
    --second.held;
    EXPECT_FALSE(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"));

    // Another program's copy, and a copy of our own, take it over.
    px_announce_primary_selection(&first);
    px_headless_clipboard_set(px_clipboard_t::selection, {{"UTF8_STRING", "theirs"}});
    // The count runs over the whole test: one loss to second earlier, and one to this copy.
    EXPECT_EQ(first.lost, 2);
    px_announce_primary_selection(&second);
    px_copy_to_clipboard(px_clipboard_t::selection, "ours", {}, {}, {});
    EXPECT_EQ(second.lost, 1);
    EXPECT_EQ(px_headless_clipboard_data(px_clipboard_t::selection, "UTF8_STRING"), "ours");
    EXPECT_EQ(first.held + second.held, 0);
}

} // namespace
