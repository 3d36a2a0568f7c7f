// Writing a storage's text to a file in every encoding and line-ending kind, checked against
// glibc's iconv, the fallback to UTF-8 with its notice, and the hexadecimal view.
#include "core/fs/out_stream.h"
#include "core/support/code_page_oracle.h"
#include "core/support/iconv_oracle.h"
#include "core/text/code_page.h"
#include "core/text/line_endings.h"
#include "support/temp_dir.h"
#include "text/storage/support/storage_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::iconv_convert_all;
using test_support::read_file;
using test_support::temp_dir;

// Saves storages through write_to and compares the resulting bytes with iconv's output or with
// bytes spelled out by hand. A helper runs one save to a real file and gathers the result, the
// bytes on disk, the message and the notices into one value for the tests to inspect. For iconv,
// the expected text is built as UTF-32 with its line endings already replaced, then converted and
// preceded by the encoding's mark, if it has one. A stream that loses bytes covers the failure
// path without a file.
struct written {
    bool ok = false;
    std::string bytes;
    std::string message;
    std::vector<std::string> notices;
};

written write_storage(TokenStorage& storage, int32_t encoding, const std::string& path) {
    written out;
    FileOutStream stream(path, out_stream_atomic);
    int32_t status = -1;
    out.ok = storage.write_to(&stream, encoding, out.message, status,
                              [&](std::string_view text) { out.notices.emplace_back(text); });
    // The stream is still in scope here, so these are the bytes that write_to itself has put at
    // the path.
    out.bytes = read_file(path);
    return out;
}

// Takes the characters as they lie in memory, four bytes each, which is UTF-32LE on a
// little-endian host.
std::string utf32le(const std::u32string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 4);
}

// glibc's name for every encoding but the hexadecimal view, and the mark written before the text.
struct glibc_form {
    const char* name;
    const char* mark;
};
glibc_form glibc_form_of(int32_t encoding) {
    switch (encoding) {
    case encoding_gb18030:
        return {"GB18030", ""};
    case encoding_utf16_be:
        return {"UTF-16BE", ""};
    case encoding_utf16_be_with_bom:
        return {"UTF-16BE", "\xFE\xFF"};
    case encoding_utf16_le:
        return {"UTF-16LE", ""};
    case encoding_utf16_le_with_bom:
        return {"UTF-16LE", "\xFF\xFE"};
    case encoding_utf8:
        return {"UTF-8", ""};
    case encoding_utf8_with_bom:
        return {"UTF-8", "\xEF\xBB\xBF"};
    default:
        // Code pages are numbered from 1 and the name table from 0, so encoding 0 must not reach
        // this branch.
        return {test_support::glibc_names[encoding - 1], ""};
    }
}

// ASCII lines and, for a code page, the letters of its bytes 0xE0-0xE7 that glibc agrees on.
std::u32string sample_text(int32_t encoding) {
    std::u32string text = U"first line\nsecond\n\nlast";
    // Past the code pages, the sample adds characters of two, three and four UTF-8 bytes; the last
    // one also needs a surrogate pair in UTF-16.
    if (encoding > encoding_last_code_page) {
        return text + U" \xE9\x4E2D\x1F600";
    }
    const code_page_table& table = *code_page_table_for(static_cast<character_encoding>(encoding));
    for (int b = 0xE0; b < 0xE8; ++b) {
        const uint32_t c = code_page_decode_byte(table, static_cast<uint8_t>(b));
        if (c != 0 && !test_support::find_deviation(static_cast<character_encoding>(encoding),
                                                    static_cast<uint8_t>(b))) {
            text.push_back(c);
        }
    }
    return text;
}

TEST(write_to, every_encoding_and_line_ending_matches_iconv) {
    temp_dir dir;
    for (int32_t encoding = 1; encoding < encoding_count; ++encoding) {
        if (encoding == encoding_hexadecimal) {
            continue;
        }
        const glibc_form form = glibc_form_of(encoding);
        const std::u32string text = sample_text(encoding);
        // Kind 4 lies past the four endings in the table and is expected to be written like kind
        // 0.
        for (uint8_t kind = 0; kind < 5; ++kind) {
            storage_fixture f(text);
            f.storage.line_ending_kind = kind;
            const written out = write_storage(f.storage, encoding, dir / "saved");
            ASSERT_TRUE(out.ok) << encoding << " " << out.message;
            EXPECT_TRUE(out.notices.empty()) << encoding;
            std::u32string ended;
            for (char32_t c : text) {
                ended += c == U'\n' ? std::u32string(line_ending_code_points[kind < 4 ? kind : 0])
                                    : std::u32string(1, c);
            }
            const auto want = iconv_convert_all("UTF-32LE", form.name, utf32le(ended));
            ASSERT_TRUE(want.has_value()) << form.name;
            EXPECT_EQ(out.bytes, form.mark + *want) << form.name << " kind " << int(kind);
            EXPECT_EQ(f.storage.encoding, static_cast<uint32_t>(encoding));
        }
    }
}

TEST(write_to, text_a_code_page_cannot_hold_falls_back_to_utf8) {
    temp_dir dir;
    // Windows 1252 uses byte 0x80 for the euro sign, so U+0080 has no byte there, and that one
    // character moves the whole text to UTF-8. The euro sign alone, tried afterwards, is saved as
    // the single byte 0x80.
    storage_fixture f(U"price \x80 and \x20AC");
    f.storage.encoding = encoding_windows_1252;
    // Requesting encoding 0 leaves the choice to the one stored in the storage.
    const written out = write_storage(f.storage, 0, dir / "saved");
    EXPECT_TRUE(out.ok);
    EXPECT_EQ(out.bytes, "price \xC2\x80 and \xE2\x82\xAC");
    EXPECT_EQ(out.notices,
              std::vector<std::string>{
                  "Not all characters are representable in Western (Windows 1252), falling back to UTF-8"});
    EXPECT_EQ(f.storage.encoding, static_cast<uint32_t>(encoding_utf8));

    storage_fixture held(U"\x20AC");
    const written cp = write_storage(held.storage, encoding_windows_1252, dir / "held");
    EXPECT_EQ(cp.bytes, "\x80");
    EXPECT_TRUE(cp.notices.empty());
}

TEST(write_to, encodings_marks_and_the_hexadecimal_view) {
    temp_dir dir;
    // The encoding comes from the request, else from the stored value, else from the fallback, and
    // is UTF-8 when all three are 0. The hexadecimal view reads digits in pairs and skips the
    // space and line feed between them; an odd last digit becomes a byte of its own, so 6c6 gives
    // 6C and 06. The UTF-16 bytes need an explicit length, since a plain literal would end at the
    // zero byte.
    const struct {
        std::u32string text;
        int32_t requested;
        uint32_t stored;
        int32_t fallback;
        std::string bytes;
    } cases[] = {
        {U"48 65\n6c6", encoding_hexadecimal, 0, 38, std::string("\x48\x65\x6C\x06", 4)},
        {U"0g1", encoding_hexadecimal, 0, 38, "0g1"}, // not a hexadecimal view: written in UTF-8
        {U"", encoding_utf8_with_bom, 0, 38, "\xEF\xBB\xBF"},
        {U"\xE9", 0, 0, encoding_windows_1252, "\xE9"},
        {U"\xE9", 0, 0, 0, "\xC3\xA9"},
        {U"\xE9", 0, encoding_utf16_be, 38, std::string("\x00\xE9", 2)},
        {U"a\nb", 0, 0, 38, "a\nb"},
    };
    for (const auto& c : cases) {
        storage_fixture f(c.text);
        f.storage.encoding = c.stored;
        f.storage.fallback_encoding = c.fallback;
        EXPECT_EQ(write_storage(f.storage, c.requested, dir / "saved").bytes, c.bytes);
    }

    storage_fixture f(U"text");
    std::string message;
    int32_t status = 0;
    EXPECT_FALSE(f.storage.write_to(nullptr, encoding_utf8, message, status, {}));
}

// Takes only part of every write, as a full disk would, yet commits without complaint.
class short_stream : public OutStream {
public:
    size_t write(const void*, size_t count) override { return count / 2; }
    // Clears the message and reports status 0, so the error expected below can come only from
    // write_to noticing the short counts that write returned.
    bool commit(std::string& message, int32_t& status) override {
        message.clear();
        status = 0;
        return true;
    }
};

TEST(write_to, a_short_write_fails_the_save) {
    storage_fixture f(U"some text\n");
    short_stream stream;
    std::string message;
    int32_t status = 0;
    EXPECT_FALSE(f.storage.write_to(&stream, encoding_utf8, message, status, {}));
    EXPECT_EQ(status, commit_failed);
    EXPECT_EQ(message, "Not all bytes could be written");
}

} // namespace
