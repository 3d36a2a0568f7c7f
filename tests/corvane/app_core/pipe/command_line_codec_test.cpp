// The instance-pipe message: its exact bytes, what a damaged or foreign message decodes to, and a
// seeded round trip.
#include "corvane/app_core/pipe/command_line_codec.h"

#include "core/codec/byte_stream.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Blanks are dropped before the digits are paired, so the groups in the tests only help the
// reader. "02000000 2f72" gives the six bytes 02 00 00 00 2f 72. A single digit left at the end is
// ignored, and a pair that does not start with a hex digit throws.
std::string from_hex(const std::string& hex) {
    std::string bytes;
    std::string digits;
    for (const char c : hex) {
        if (c != ' ')
            digits += c;
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    return bytes;
}

// The result tells whether the message was accepted, not whether it was complete: missing bytes
// still decode to true.
bool decode(const std::string& bytes, command_line& out) {
    binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
    return read_command_line(in, out);
}

command_line_action action_of(command_line_action_kind kind) {
    command_line_action action;
    action.kind = kind;
    return action;
}

// A message is the version, the action count, the actions and eight flag bytes. Numbers are four
// bytes, lowest first, and each string is its length followed by its bytes. An action starts with
// its kind and carries only the fields of that kind.
TEST(command_line_codec, every_action_kind_has_its_exact_bytes) {
    command_line_action open = action_of(command_line_action_kind::open);
    open.repository = "/r";
    command_line_action command = action_of(command_line_action_kind::command);
    command.repository = "/r";
    command.text = "go";
    command_line_action search = action_of(command_line_action_kind::search);
    search.repository = "/s";
    search.text = "";
    command_line_action blame = action_of(command_line_action_kind::blame);
    blame.repository = "/r";
    blame.text = "f";
    // A negative line shows that the sign survives: -2 is written as fe ff ff ff.
    blame.line = -2;
    command_line_action merge = action_of(command_line_action_kind::mergetool);
    // base stays empty and is still written, as a length of 0, so the reader can tell the four
    // paths apart by position.
    merge.left = "l";
    merge.right = "r";
    merge.merged = "mm";

    struct golden {
        command_line_action action;
        const char* hex; // the action alone
    } table[] = {
        {open, "00000000 02000000 2f72"},
        {command, "01000000 02000000 2f72 02000000 676f"},
        {search, "02000000 02000000 2f73 00000000"},
        {blame, "03000000 02000000 2f72 01000000 66 feffffff"},
        {merge, "04000000 00000000 01000000 6c 01000000 72 02000000 6d6d"},
    };
    for (const golden& g : table) {
        SCOPED_TRACE(g.hex);
        command_line line;
        line.actions.push_back(g.action);
        line.new_window = 1;
        line.safe_mode = 1;
        // The prefix is the version and a count of one. In the eight flag bytes behind the action,
        // the third is new_window and the last safe_mode.
        const std::string expected =
            from_hex(std::string("18000000 01000000") + g.hex + "00 00 01 00 00 00 00 01");
        EXPECT_EQ(write_command_line(line), expected);
        command_line back;
        ASSERT_TRUE(decode(expected, back));
        ASSERT_EQ(back.actions.size(), 1u);
        EXPECT_EQ(back.actions[0], g.action);
    }

    command_line flags_only;
    flags_only.debug = flags_only.multiinstance = flags_only.background = flags_only.help = 1;
    flags_only.version = flags_only.wait = 1;
    // argv0 is set to show that it is left out: the expected bytes end with the flags and have no
    // room for it.
    flags_only.argv0 = "never sent";
    EXPECT_EQ(write_command_line(flags_only), from_hex("18000000 00000000 01 01 00 01 01 01 01 00"));
}

TEST(command_line_codec, other_versions_and_short_headers_are_refused) {
    // The first two messages are complete and miss the version 0x18 by one on either side, so the
    // version alone refuses them. The other two end before the version is whole.
    for (const char* hex :
         {"17000000 00000000 0000000000000000", "19000000 00000000 0000000000000000", "180000", ""}) {
        SCOPED_TRACE(hex);
        command_line line;
        EXPECT_FALSE(decode(from_hex(hex), line));
        EXPECT_TRUE(line.actions.empty());
    }
}

TEST(command_line_codec, missing_bytes_read_as_zeros) {
    // Cut inside the flags: the missing ones stay 0.
    command_line cut;
    ASSERT_TRUE(decode(from_hex("18000000 00000000 01 01 01"), cut));
    EXPECT_TRUE(cut.debug && cut.multiinstance && cut.new_window);
    EXPECT_FALSE(cut.background || cut.help || cut.version || cut.wait || cut.safe_mode);

    // An action whose kind is missing is an open action with an empty path.
    command_line no_kind;
    ASSERT_TRUE(decode(from_hex("18000000 01000000"), no_kind));
    ASSERT_EQ(no_kind.actions.size(), 1u);
    EXPECT_EQ(no_kind.actions[0], action_of(command_line_action_kind::open));

    // A string longer than what is left reads as empty.
    command_line long_string;
    // The path claims 255 bytes while two are left.
    ASSERT_TRUE(decode(from_hex("18000000 01000000 00000000 ff000000 2f72"), long_string));
    ASSERT_EQ(long_string.actions.size(), 1u);
    EXPECT_EQ(long_string.actions[0].repository, "");
}

TEST(command_line_codec, a_huge_action_count_in_a_short_message_stays_small) {
    command_line line;
    // The count claims over four billion actions, but two bytes follow. The reader must neither
    // reserve room by the count nor keep adding actions after the input has ended, hence the check
    // on capacity as well as size.
    ASSERT_TRUE(decode(from_hex("18000000 ffffffff 0000"), line));
    EXPECT_LE(line.actions.size(), 2u);
    EXPECT_LE(line.actions.capacity(), 2u);
    for (const command_line_action& action : line.actions)
        EXPECT_EQ(action, action_of(command_line_action_kind::open));
}

TEST(command_line_codec, more_actions_or_text_than_a_command_line_holds_are_refused) {
    const auto message = [](uint32_t actions, size_t text_size) {
        command_line line;
        command_line_action action = action_of(command_line_action_kind::search);
        action.text = std::string(text_size, 'x');
        line.actions.assign(actions, action);
        return write_command_line(line);
    };
    // The text bound holds for the whole message. In the last case each of the four texts is far
    // below it, but four times a quarter plus one is more than the bound.
    const struct {
        uint32_t actions;
        size_t text_size;
        bool accepted;
    } cases[] = {
        {max_forwarded_actions, 0, true},       {max_forwarded_actions + 1, 0, false},
        {1, max_forwarded_text, true},          {1, max_forwarded_text + 1, false},
        {4, max_forwarded_text / 4 + 1, false},
    };
    for (const auto& c : cases) {
        command_line line;
        EXPECT_EQ(decode(message(c.actions, c.text_size), line), c.accepted)
            << c.actions << " " << c.text_size;
        // This holds for refused messages too: actions read before the refusal may remain, but not
        // more than the bound.
        EXPECT_LE(line.actions.size(), size_t{max_forwarded_actions});
    }

    // Many empty open actions, as a hostile local process sends them: refused after the bound.
    binary_output_stream flood;
    flood.write_u32(command_line_message_version);
    flood.write_u32(100'000);
    for (int i = 0; i < 100'000; ++i) {
        // The two zeros are the kind, open, and the length of an empty path, so each action is
        // complete and the input does not run out before the bound is reached.
        flood.write_u32(0);
        flood.write_u32(0);
    }
    command_line line;
    EXPECT_FALSE(decode(flood.view().to_string(), line));
    EXPECT_LE(line.actions.size(), size_t{max_forwarded_actions});
}

TEST(command_line_codec, unknown_kinds_are_skipped) {
    command_line line;
    // An unknown kind takes up just its own four bytes and one place in the count. After 09000000
    // the reader goes on with an open action for /r, and the last two bytes are the flags debug 0
    // and multiinstance 1.
    ASSERT_TRUE(decode(from_hex("18000000 02000000 09000000 00000000 02000000 2f72 0001"), line));
    ASSERT_EQ(line.actions.size(), 1u);
    EXPECT_EQ(line.actions[0].repository, "/r");
    EXPECT_EQ(line.multiinstance, 1);
}

TEST(command_line_codec, random_command_lines_survive_the_round_trip) {
    // The fixed seed repeats the same command lines on every run, so a failing round can be found
    // again by its number.
    std::mt19937 random(31);
    // The texts hold any byte, zeros included, which only works because strings are sent with
    // their length and not with an end mark.
    auto text = [&] {
        std::string s(random() % 12, '\0');
        for (char& c : s)
            c = static_cast<char>(random() % 256);
        return s;
    };
    for (int round = 0; round < 300; ++round) {
        command_line line;
        const int count = static_cast<int>(random() % 5);
        for (int i = 0; i < count; ++i) {
            command_line_action action = action_of(static_cast<command_line_action_kind>(random() % 5));
            // Only fields that the kind sends are filled. A value in another field would be lost
            // on the way and the comparison would fail.
            switch (action.kind) {
            case command_line_action_kind::open:
                action.repository = text();
                break;
            case command_line_action_kind::command:
            case command_line_action_kind::search:
                action.repository = text();
                action.text = text();
                break;
            case command_line_action_kind::blame:
                action.repository = text();
                action.text = text();
                action.line = static_cast<int32_t>(random());
                break;
            case command_line_action_kind::mergetool:
                action.base = text();
                action.left = text();
                action.right = text();
                action.merged = text();
                break;
            }
            line.actions.push_back(action);
        }
        const uint32_t flags = random();
        for (int bit = 0; bit < 8; ++bit)
            line.*command_line_flags[bit].field = (flags >> bit) & 1;

        command_line back;
        ASSERT_TRUE(decode(write_command_line(line), back)) << "round " << round;
        EXPECT_EQ(back.actions, line.actions) << "round " << round;
        // The flags are compared by encoding both records again, since the check above covers the
        // actions alone.
        EXPECT_EQ(write_command_line(back), write_command_line(line)) << "round " << round;
    }
}

// The bytes 01 02 00 00 read as 0x201, lowest first. A reply shorter than four bytes reads as 0,
// which the caller cannot tell from a real exit code of 0.
TEST(command_line_codec, the_reply_is_four_little_endian_bytes) {
    EXPECT_EQ(write_exit_code(7), from_hex("07000000"));
    EXPECT_EQ(read_exit_code(from_hex("01020000")), 0x201u);
    EXPECT_EQ(read_exit_code(from_hex("070000")), 0u);
    EXPECT_EQ(read_exit_code(""), 0u);
}

} // namespace
