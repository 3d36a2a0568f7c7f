// The binary encodings of property-list values and parsed syntaxes: exact bytes, round trips,
// damaged and cut payloads, and the cached reading of property-list files.
#include "core/codec/byte_stream.h"
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/cache/cache_file.h"
#include "text/syntax/cache/parsed_rule_encoding.h"
#include "text/syntax/cache/plist_encoding.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/support/compact_json.h"
#include "text/syntax/support/parsed_syntax_dump.h"
#include "text/syntax/values/plist_reader.h"
#include "ui/resources/support/resource_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

std::string spaced_byte_hex(substring bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const char* p = bytes.begin; p != bytes.end; ++p) {
        if (!out.empty())
            out += ' ';
        // The shift needs the cast, since a negative char would give a negative index. The mask in
        // the next statement gives 0 to 15 for either sign.
        out += digits[static_cast<unsigned char>(*p) >> 4];
        out += digits[*p & 15];
    }
    return out;
}

std::string encode(const plist_value& v) {
    binary_output_stream out;
    plist_write_binary(out, v);
    return out.view().to_string();
}

std::string json(const plist_value& v) {
    return syntax_test::compact_json(plist_to_value(v));
}

// Requires the reader to consume the whole payload, so it suits inputs whose end the reader should
// reach. Tests that cut or damage bytes call plist_read_binary themselves and skip this check. The
// caller supplies the document, which therefore outlives the returned value.
plist_value decode(const std::string& bytes, plist_document& document) {
    binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
    plist_value v;
    plist_read_binary(in, v, document);
    EXPECT_EQ(in.cursor, in.end);
    return v;
}

// The XML text is a local, writable buffer that is gone when this returns, while callers go on
// using the value. Nothing in the result may point into that buffer; whatever has to last must
// live in the value or in the caller's document.
plist_value parse(const std::string& body, plist_document& document) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
    plist_value v;
    parse_plist_xml("t.plist", text.data(), v, document);
    return v;
}

const char* const sample_plist =
    "<dict><key>name</key><string>Sample</string><key>patterns</key><array>"
    "<dict><key>match</key><string>\\bx\\b</string><key>n</key><integer>-7</integer>"
    "</dict><true/><false/><array/></array><key>scopeName</key><string>source.s</string>"
    "<key>custom</key><dict/></dict>";

TEST(plist_encoding, exact_bytes) {
    plist_document document;
    plist_value dict;
    bool added = false;
    dict.payload.emplace<plist_dict>().insert(document.names.intern("a"), added).payload = true;
    // Each value opens with its kind as a four-byte number, low byte first: none 0, array 1, dict
    // 2, string 3, integer 4, boolean 5. The dict entry reads as kind 2, one entry, key length 1,
    // "a" (61), then kind 5 and the single byte 01. Changing any of these numbers changes the
    // meaning of cache files already on disk.
    const struct {
        const char* name;
        plist_value v;
        const char* bytes;
    } cases[] = {
        {"none", plist_value{}, "00 00 00 00"},
        {"true", plist_value{true}, "05 00 00 00 01"},
        {"-1", plist_value{int32_t{-1}}, "04 00 00 00 ff ff ff ff"},
        {"abc", plist_value{substring("abc")}, "03 00 00 00 03 00 00 00 61 62 63"},
        {"dict", dict, "02 00 00 00 01 00 00 00 01 00 00 00 61 05 00 00 00 01"},
        {"array", plist_value{std::vector<plist_value>{plist_value{false}}},
         "01 00 00 00 01 00 00 00 05 00 00 00 00"},
    };
    for (const auto& c : cases) {
        const std::string bytes = encode(c.v);
        EXPECT_EQ(spaced_byte_hex(bytes), c.bytes) << c.name;
        plist_document fresh;
        EXPECT_EQ(encode(decode(bytes, fresh)), bytes) << c.name;
    }
}

TEST(plist_encoding, round_trip_gives_the_shared_key_names) {
    plist_document document;
    const plist_value v = parse(sample_plist, document);
    const std::string bytes = encode(v);
    plist_document fresh;
    const plist_value back = decode(bytes, fresh);
    EXPECT_EQ(json(back), json(v));
    const plist_dict& dict = plist_as_dict(back);
    ASSERT_NE(dict.find(plist_keys::name), nullptr);
    ASSERT_NE(dict.find(plist_keys::scopeName), nullptr);
    EXPECT_EQ(plist_as_string(*dict.find(plist_keys::scopeName)).view(), "source.s");
    // Keys are compared by address, not by text. Although the value was decoded into a fresh
    // document, its "patterns" key must be the same object as plist_keys::patterns, or lookups
    // through plist_keys would miss it. The flag starts false, so an absent key fails the test
    // too.
    bool keys_identical = false;
    dict.for_each([&](const interned_name* key, const plist_value&) {
        if (key->text().view() == "patterns")
            keys_identical = key == plist_keys::patterns;
    });
    EXPECT_TRUE(keys_identical);
}

TEST(plist_encoding, cut_and_damaged_payloads_decode_without_failing) {
    plist_document document;
    const std::string bytes = encode(parse(sample_plist, document));
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        plist_document fresh;
        const std::string part = bytes.substr(0, cut);
        binary_input_stream in(part.data(), part.data() + part.size());
        plist_value v;
        plist_read_binary(in, v, fresh);
        EXPECT_LE(in.cursor, in.end) << cut;
        // Walks the whole partial value, so an element left half built by the cut would be reached
        // here and not go unnoticed. The output itself is not compared.
        json(v);
    }
    std::mt19937 random(70);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        // Each mask lies between 1 and 255, never 0, so every step really changes the byte it
        // picks. The generator has a fixed seed, which makes a failing round repeat on the next
        // run.
        for (int flips = 0; flips < 3; ++flips)
            damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
        plist_document fresh;
        binary_input_stream in(damaged.data(), damaged.data() + damaged.size());
        plist_value v;
        plist_read_binary(in, v, fresh);
        json(v);
    }
}

TEST(plist_encoding, counts_and_lengths_are_bounded_by_what_remains) {
    plist_document document;
    // An array claiming four billion elements in a 12-byte payload.
    const std::string huge_array("\x01\0\0\0\xff\xff\xff\xff\0\0\0\0", 12);
    EXPECT_EQ(json(decode(huge_array, document)), "[null]");
    // A string claiming 1000 bytes keeps the two that are there.
    const std::string long_string("\x03\0\0\0\xe8\x03\0\0hi", 10);
    EXPECT_EQ(json(decode(long_string, document)), "\"hi\"");
    // Unknown kinds read as none and reading goes on after them.
    const std::string unknown("\x01\0\0\0\x02\0\0\0\x09\0\0\0\x05\0\0\0\x01", 17);
    EXPECT_EQ(json(decode(unknown, document)), "[null,true]");
}

TEST(plist_encoding, nesting_stops_at_the_limit) {
    std::string bytes;
    // Each step opens an array with one element, and a single true sits at the bottom, 100000
    // levels down. A reader that recursed without a limit could exhaust the stack on this input of
    // about 800 KB.
    for (int i = 0; i < 100000; ++i)
        bytes.append("\x01\0\0\0\x01\0\0\0", 8);
    bytes.append("\x05\0\0\0\x01", 5);
    plist_document document;
    // decode also checks that the cursor reached the end, so stopping at the depth limit must not
    // leave the remaining bytes unread.
    const plist_value v = decode(bytes, document);
    int depth = 0;
    const plist_value* at = &v;
    // Follows the first element of each array down to the one that is not a filled array. That one
    // has to be none: the levels below the limit, with the true at the bottom, are dropped.
    while (at->kind() == plist_kind::array && !plist_as_array(*at).empty()) {
        at = &plist_as_array(*at)[0];
        ++depth;
    }
    EXPECT_EQ(depth, plist_binary_max_depth);
    EXPECT_EQ(at->kind(), plist_kind::none);
}

// A leading "Packages/" is exchanged for "Cache/" and ".cache" is added after the original
// extension. A path elsewhere, such as Data/X.tmTheme, stays in its folder and only gains the
// suffix.
TEST(plist_encoding, cache_paths) {
    EXPECT_EQ(plist_cache_path("Packages/User/X.tmPreferences"), "Cache/User/X.tmPreferences.cache");
    EXPECT_EQ(plist_cache_path("Packages/A/B.tmTheme"), "Cache/A/B.tmTheme.cache");
    EXPECT_EQ(plist_cache_path("Data/X.tmTheme"), "Data/X.tmTheme.cache");
}

class plist_file_test : public resources_test::resource_fixture {
protected:
    // The folders come first because an output file stream does not create them. The source is
    // written before the mount, so the first read needs no rescan.
    plist_file_test() {
        std::filesystem::create_directories(dir / "packages/A");
        std::filesystem::create_directories(dir / "cache");
        write_source("<dict><key>name</key><string>first</string></dict>");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }

    void write_source(const std::string& body) {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before a caller rescans.
        std::ofstream(dir / "packages/A/B.tmTheme")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
                   "\n</plist>\n";
    }

    std::string read_name(bool use_cache) {
        plist_document document;
        plist_value v;
        read_plist_file(loader, "Packages/A/B.tmTheme", v, document, use_cache);
        // The read may have written a cache file, and the rescan lets the next read find it. The
        // name is returned as a copy because the document and the value end with this call.
        rescan_all();
        return plist_find_string_copy(plist_as_dict(v), plist_keys::name);
    }
};

TEST_F(plist_file_test, the_cache_is_written_and_used_while_the_source_is_unchanged) {
    EXPECT_EQ(read_name(true), "first");
    ASSERT_TRUE(std::filesystem::exists(dir / "cache/A/B.tmTheme.cache"));
    // A cache whose payload says otherwise, under the source's stamps, is what the read returns.
    file_info info;
    ASSERT_TRUE(loader.stat("Packages/A/B.tmTheme", info));
    plist_document document;
    binary_output_stream other;
    plist_write_binary(other, parse("<dict><key>name</key><string>cached</string></dict>", document));
    // The stamps are the source's size and last write time, the same pair that has to match for
    // the cache to count as current. With different text under matching stamps, the result shows
    // which file was read: "cached" from the cache, "first" from the source.
    ASSERT_TRUE(write_cache_file(loader, "Cache/A/B.tmTheme.cache", cache_tag_value_tree,
                                 static_cast<uint64_t>(info.size),
                                 static_cast<uint64_t>(info.last_write_time), other.data(), other.size()));
    rescan_all();
    EXPECT_EQ(read_name(true), "cached");
    EXPECT_EQ(read_name(false), "first");
    // A changed source makes the cache stale.
    write_source("<dict><key>name</key><string>second, longer</string></dict>");
    rescan_all();
    // The new name is longer, so the file size changes as well. The cache goes stale even if both
    // writes fall within one tick of the file clock.
    EXPECT_EQ(read_name(true), "second, longer");
}

TEST_F(plist_file_test, a_missing_file_and_bad_xml_raise) {
    plist_document document;
    plist_value v;
    try {
        read_plist_file(loader, "Packages/A/none.tmTheme", v, document, true);
        FAIL();
    } catch (const ParseException& e) {
        EXPECT_STREQ(e.what(), "Unable to open Packages/A/none.tmTheme");
    }
    write_source("<dict><key>name</key>");
    rescan_all();
    // Removing a file that is not there only returns false, so this guarantees a start without a
    // cache whatever came before. The last check then shows that a source that fails to parse
    // leaves no cache behind.
    std::filesystem::remove(dir / "cache/A/B.tmTheme.cache");
    rescan_all();
    EXPECT_THROW(read_plist_file(loader, "Packages/A/B.tmTheme", v, document, true), ParseException);
    EXPECT_FALSE(std::filesystem::exists(dir / "cache/A/B.tmTheme.cache"));
}

LocatedString at(std::string text, int line, int column) {
    return LocatedString{std::move(text), line | column << 16};
}

ParsedSyntax sample_syntax() {
    ParsedSyntax syntax;
    syntax.name = at("Sample", 1, 6);
    syntax.symbol_name = at("Sample", 1, 6);
    syntax.first_line_match = at("^#!", 2, 18);
    syntax.scope = at("source.sample", 3, 7);
    syntax.file_extensions = {at("smp", 5, 4), at("sample", 6, 4)};
    syntax.hidden_file_extensions = {at("hsmp", 8, 4)};
    syntax.extends = {at("Packages/Base/base.velvane-syntax", 9, 9)};
    syntax.hidden = true;
    syntax.variables["ident"] = at("[a-z]+", 11, 9);
    syntax.variables["empty"] = LocatedString{};

    ParsedRule push;
    push.source = "Packages/S/s.velvane-syntax";
    push.pattern = at("\\(", 14, 13);
    push.scope = at("punct.open", 15, 13);
    // Captures are stored by index, so the empty first entry keeps "c.one" at index 1. The
    // encoding has to preserve such gaps.
    push.captures = {LocatedString{}, at("c.one", 16, 15)};
    push.action = RuleAction::push;
    push.targets = {at("main#anon_1", 17, 12)};
    ParsedRule include;
    include.kind = ParsedRule::include_rule;
    include.source = "Packages/S/s.velvane-syntax";
    include.include = at("scope:source.other", 18, 16);
    include.apply_prototype = true;
    push.with_prototype = {include};
    ParsedRule branch;
    branch.pattern = at("(?=x)", 20, 13);
    branch.action = RuleAction::branch;
    branch.targets = {at("a", 21, 1), at("b", 21, 4)};
    branch.branch_point = at("bp", 22, 20);
    branch.embed_scope = at("e", 23, 1);
    branch.escape = at("\\)", 24, 1);
    branch.escape_captures = {at("x", 25, 1)};
    branch.pop_count = 3;

    // This reference is used only until the next context is inserted, so nothing here depends on
    // it surviving a change to the container.
    ParsedContext& main = syntax.contexts["main"];
    main.source = "Packages/S/s.velvane-syntax";
    main.position = 13 | 2 << 16;
    main.meta_scope = at("meta.main", 13, 20);
    main.meta_content_scope = at("meta.content", 13, 40);
    main.rules = {push, branch, include};
    main.injected_rules = {include};
    main.meta_prototype = "proto";
    main.clear_scopes = -1;
    main.version = 2;
    main.include_prototype = 0;
    main.merge_mode = ParsedContext::merge_append;
    main.imported_main = 1;
    ParsedContext& anon = syntax.contexts["main#anon_1"];
    anon.source = "Packages/S/s.velvane-syntax";
    ParsedRule pop;
    pop.pattern = at("\\)", 30, 13);
    pop.action = RuleAction::pop;
    pop.pop_count = 1;
    anon.rules = {pop};
    return syntax;
}

std::string encode(const ParsedSyntax& syntax) {
    binary_output_stream out;
    write_parsed_syntax(out, syntax);
    return out.view().to_string();
}

// Unlike decode for property lists, this does not check that the input was used up, which lets the
// same helper serve whole, cut and damaged payloads.
ParsedSyntax decode_syntax(const std::string& bytes) {
    binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
    ParsedSyntax out;
    read_parsed_syntax(in, out);
    return out;
}

TEST(parsed_syntax_encoding, round_trip_keeps_every_field_and_position) {
    const ParsedSyntax syntax = sample_syntax();
    const std::string bytes = encode(syntax);
    const ParsedSyntax back = decode_syntax(bytes);
    // The two comparisons back each other up. The dump shows a field that writer and reader both
    // leave out, and the bytes show one that the dump does not print.
    EXPECT_EQ(syntax_test::compact_json(syntax_test::dump_parsed_syntax(back)),
              syntax_test::compact_json(syntax_test::dump_parsed_syntax(syntax)));
    EXPECT_EQ(encode(back), bytes);
    EXPECT_EQ(back.contexts.at("main").position, 13 | 2 << 16);
    EXPECT_EQ(back.contexts.at("main").rules[0].with_prototype[0].include.position, 18 | 16 << 16);
    EXPECT_EQ(back.variables.at("empty").position, -1);
    EXPECT_EQ(back.contexts.at("main").clear_scopes, -1);
    EXPECT_TRUE(back.hidden);
}

TEST(parsed_syntax_encoding, cut_and_damaged_payloads_decode_to_partial_syntaxes) {
    const std::string bytes = encode(sample_syntax());
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const ParsedSyntax back = decode_syntax(bytes.substr(0, cut));
        // Whatever was read is whole enough to write again.
        encode(back);
    }
    // Missing contexts keep their defaults; a cut in the header leaves the rest empty.
    const ParsedSyntax header_only = decode_syntax(bytes.substr(0, 40));
    EXPECT_TRUE(header_only.contexts.empty());
    EXPECT_TRUE(header_only.variables.empty());
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes;
        for (int flips = 0; flips < 3; ++flips)
            damaged[random() % damaged.size()] ^= static_cast<char>(1 + random() % 255);
        encode(decode_syntax(damaged));
    }
}

TEST(parsed_syntax_encoding, with_prototype_nesting_stops_at_the_limit) {
    binary_output_stream out;
    // The bytes are written by hand, in the order read_parsed_rules expects. Nothing closes a
    // rule: the count that opens the next round is read as the with_prototype count of the rule
    // just written, so 5000 rounds nest 5000 deep. A new field in the rule encoding has to be
    // added here as well.
    for (int i = 0; i < 5000; ++i) {
        out.write_u32(1); // one rule
        out.write_u32(0); // a match rule
        out.write_string("");
        for (int s = 0; s < 2; ++s)
            write_located_string(out, LocatedString{});
        out.write_u32(0);
        out.write_u8(0);
        out.write_u32(0);
    }
    const std::string bytes = out.view().to_string();
    binary_input_stream in(bytes.data(), bytes.data() + bytes.size());
    std::vector<ParsedRule> rules;
    read_parsed_rules(in, rules);
    int depth = 0;
    for (const std::vector<ParsedRule>* at = &rules; !at->empty(); at = &(*at)[0].with_prototype)
        ++depth;
    EXPECT_EQ(depth, parsed_rules_max_depth);
}

} // namespace
