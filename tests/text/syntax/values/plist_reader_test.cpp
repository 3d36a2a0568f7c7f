// The property-list reader: conversion, its messages, interned keys and the nesting limit.
#include "core/json/json_value.h"
#include "core/text/inline_buffer.h"
#include "text/syntax/errors/parse_exception.h"
#include "text/syntax/support/compact_json.h"
#include "text/syntax/values/plist_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Property lists are built as text and given to parse_plist_xml, which fills a plist_value and
// interns dictionary keys through the plist_document passed with it. Most tests read the result
// back as compact JSON, or as the text of the ParseException, so one string comparison covers
// success and failure. The others keep the plist_value and look into it with the typed accessors,
// which take interned names and not plain text. The nesting tests use the same path with very deep
// input and expect a refusal.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body + "\n</plist>\n";
}

std::string json(const value& v) {
    return syntax_test::compact_json(v);
}

// The compact JSON of the result, or "error: " and the exception text.
std::string read(const std::string& xml, plist_document& document) {
    // The parser is given a writable buffer, so it works on a private copy and the caller's text
    // stays as it was.
    std::string text = xml;
    plist_value out;
    try {
        // The path is used in messages only: it appears in the syntax error that the "not XML"
        // case expects.
        parse_plist_xml("Packages/T/t.tmLanguage", text.data(), out, document);
    } catch (const ParseException& error) {
        return std::string("error: ") + error.what();
    }
    // The JSON is made while the text copy and the document are still alive, so the returned
    // string depends on neither.
    return json(plist_to_value(out));
}

TEST(plist_reader, converts_elements_and_reports_each_error) {
    struct case_ {
        std::string name;
        std::string xml;
        std::string expected;
    };
    const case_ cases[] = {
        {"dict of kinds",
         wrap("<dict><key>i</key><integer>-7</integer><key>b</key><true/><key>f</key><false/>"
              "<key>a</key><array><string>x</string><string>y</string></array></dict>"),
         R"({"a":["x","y"],"b":true,"f":false,"i":-7})"},
        {"string keeps its white space", wrap("<string>\n  abc\n</string>"), "\"\\n  abc\\n\""},
        {"entity reference", wrap("<string>a&lt;b</string>"), R"("a<b")"},
        {"text and CDATA are joined", wrap("<string>one <![CDATA[<two>]]> three</string>"),
         R"("one <two> three")"},
        {"CDATA alone", wrap("<string><![CDATA[x]]></string>"), R"("x")"},
        {"empty string", wrap("<string></string>"), R"("")"},
        {"empty integer", wrap("<integer></integer>"), "0"},
        {"integer prefix", wrap("<integer>12abc</integer>"), "12"},
        {"integer with blanks", wrap("<integer>  +42</integer>"), "42"},
        {"empty array", wrap("<array/>"), "[]"},
        {"key without value", wrap("<dict><key>a</key></dict>"), "error: Expected value"},
        {"two keys in a row", wrap("<dict><key>a</key><key>b</key></dict>"),
         "error: Unrecognised plist element key"},
        {"value without key", wrap("<dict><string>a</string><string>b</string></dict>"),
         "error: Expected element key"},
        {"stray text in dict", wrap("<dict>text<string>b</string></dict>"), "error: Expected element key"},
        {"empty key", wrap("<dict><key></key><string>x</string></dict>"), "error: Empty key"},
        {"duplicate key", wrap("<dict><key>a</key><true/><key>a</key><false/></dict>"),
         "error: Duplicate key: [a]"},
        {"real", wrap("<real>1.5</real>"), "error: Unrecognised plist element real"},
        {"only declaration and comment", "<?xml version=\"1.0\"?>\n<!-- nothing -->\n", "error: Bad XML"},
        {"root without child", "<plist></plist>", "error: Bad XML"},
        {"not XML", "<plist>\n<dict>\n<key>a</key\n",
         "error: Error parsing plist xml: expected > in file "
         "Packages/T/t.tmLanguage on line: 4"},
    };
    for (const case_& c : cases) {
        // A new document for each case keeps keys interned by one case out of the next.
        plist_document document;
        EXPECT_EQ(read(c.xml, document), c.expected) << c.name;
    }
}

TEST(plist_reader, keys_are_the_pre_interned_names) {
    plist_document document;
    std::string text = wrap("<dict><key>name</key><string>Shell</string><key>scopeName</key>"
                            "<string>source.shell</string><key>custom</key><integer>3</integer></dict>");
    plist_value out;
    parse_plist_xml("p", text.data(), out, document);
    const plist_dict& dict = plist_as_dict(out);
    // The lookup passes the global entry for scopeName, so finding the value shows that the parser
    // stored the key under that same entry.
    EXPECT_EQ(plist_find_string_copy(dict, plist_keys::scopeName), "source.shell");
    EXPECT_EQ(plist_required_string(dict, plist_keys::name).to_string(), "Shell");
    // An optional string that is absent reads as empty text; plist_required_string throws for the
    // same situation.
    EXPECT_EQ(plist_find_string(dict, plist_keys::match).to_string(), "");
    // A key that no global name has is interned into the document only.
    const interned_name* custom = document.names.find("custom");
    // Stops the test here on failure, because the next lookups need a real entry.
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(global_name_table().find("custom"), nullptr);
    EXPECT_EQ(dict.find(custom)->kind(), plist_kind::integer);
    // Another document interns the same text to another entry; the global ones are shared.
    plist_document other;
    EXPECT_NE(other.names.intern("custom"), custom);
    EXPECT_EQ(other.names.intern("scopeName"), plist_keys::scopeName);
    // Resetting forgets the names the document interned itself. It comes last because custom
    // points to one of them.
    plist_document::reset(document);
    EXPECT_EQ(document.names.find("custom"), nullptr);
}

TEST(plist_reader, accessors_name_what_they_expected) {
    plist_document document;
    // The name key is present but holds an integer, which separates the wrong-type messages from
    // the missing-key one.
    std::string text = wrap("<dict><key>name</key><integer>1</integer></dict>");
    plist_value out;
    parse_plist_xml("p", text.data(), out, document);
    const plist_dict& dict = plist_as_dict(out);
    // Turns a call into the text of its exception. A call that throws nothing yields "no error",
    // so the failure shows up as a plain difference between two strings.
    const auto message = [](auto&& call) {
        try {
            call();
        } catch (const ParseException& error) {
            return std::string(error.what());
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { plist_as_array(out); }), "Expected array");
    EXPECT_EQ(message([&] { plist_as_string(out); }), "Expected string");
    EXPECT_EQ(message([&] { plist_as_dict(*dict.find(plist_keys::name)); }), "Expected dictionary");
    EXPECT_EQ(message([&] { plist_required_string(dict, plist_keys::scope); }), "Expected key scope");
    EXPECT_EQ(message([&] { plist_required_string(dict, plist_keys::name); }),
              "Wrong type for key name expected string");
    // Optional covers absence only: a value of the wrong type throws here just as it does for a
    // required key.
    EXPECT_EQ(message([&] { plist_find_string(dict, plist_keys::name); }),
              "Wrong type for key name expected string");
}

TEST(plist_reader, nesting_is_limited_before_the_stack_is) {
    // Wraps one string in the given number of arrays, with the closing tags balanced, so depth is
    // the only thing that can be refused.
    const auto arrays = [](int levels) {
        std::string body;
        for (int i = 0; i < levels; ++i)
            body += "<array>";
        body += "<string>x</string>";
        for (int i = 0; i < levels; ++i)
            body += "</array>";
        return wrap(body);
    };
    plist_document document;
    // Four characters are enough to tell an opened array from a text that starts with "error".
    EXPECT_EQ(read(arrays(255), document).substr(0, 4), "[[[[");
    EXPECT_EQ(read(arrays(256), document), "error: nesting too deep");
    // Far deeper than any stack would take: refused before rapidxml descends.
    EXPECT_EQ(read(arrays(200000), document), "error: nesting too deep");
    // The length is a multiple of three, so the loop fills it exactly with 100000 opening tags and
    // no blank remains. None is closed, yet the depth is reported and not the missing end tags.
    std::string unclosed(300000, ' ');
    for (size_t i = 0; i + 3 <= unclosed.size(); i += 3)
        unclosed.replace(i, 3, "<a>");
    EXPECT_EQ(read(unclosed, document), "error: nesting too deep");
}

TEST(plist_reader, nesting_cannot_hide_behind_markup_rapidxml_skips) {
    std::string closes;
    std::string opens;
    // Both texts have the same number of tags. A depth counter that took the closing ones at face
    // value would be back at zero after the opening ones.
    for (int i = 0; i < 200000; ++i) {
        closes += "</a>";
        opens += "<a>";
    }
    // Closing tags inside skipped markup, or a quote that is part of an element name, must not
    // cancel the levels that follow.
    const std::string hidden[] = {
        "<?pi " + closes + "?>" + opens,         "<!DOCTYPE plist [ " + closes + " ]>" + opens,
        "<!-- " + closes + " -->" + opens,       "<plist><a\">" + opens + "<b\">",
        "<plist><a x='" + closes + "'>" + opens,
    };
    plist_document document;
    // One document serves all rows, and the message shows only the first 24 characters of a text
    // that is over a million long.
    for (const std::string& xml : hidden)
        EXPECT_EQ(read(xml, document), "error: nesting too deep") << xml.substr(0, 24);
    // The skipped markup of an ordinary file still reads.
    EXPECT_EQ(read("<?xml version=\"1.0\"?><!DOCTYPE plist [ <!ENTITY e \"x\"> ]><plist><array a='>'>"
                   "<!-- </array> --><string>x</string></array></plist>",
                   document),
              "[\"x\"]");
}

TEST(plist_reader, copies_are_deep_and_dicts_grow_from_eight_slots) {
    plist_document document;
    plist_value v;
    v.payload = plist_dict{};
    // Refers to the dictionary inside v, so v.payload must not be assigned again while this is in
    // use.
    auto& dict = std::get<plist_dict>(v.payload);
    bool added = false;
    // insert returns the value slot to fill and reports through added whether the key was new.
    dict.insert(document.names.intern("k0"), added).payload = int32_t{1};
    EXPECT_TRUE(added);
    EXPECT_EQ(dict.capacity(), 8u);
    for (int i = 1; i < 40; ++i)
        dict.insert(document.names.intern("k" + std::to_string(i)), added).payload = int32_t{i};
    EXPECT_EQ(dict.size(), 40u);
    // Forty entries no longer fit 32 slots, so doubling from eight ends at 64.
    EXPECT_EQ(dict.capacity(), 64u);
    EXPECT_TRUE(dict.erase(document.names.intern("k3")));
    // Erasing a key that is already gone changes nothing and returns false.
    EXPECT_FALSE(dict.erase(document.names.intern("k3")));
    // The copy starts with the 39 entries left after the erase. Adding one to it must leave the
    // original at 39, which fails if the two share storage.
    plist_value copy = v;
    std::get<plist_dict>(copy.payload).insert(document.names.intern("extra"), added);
    EXPECT_EQ(dict.size(), 39u);
    EXPECT_EQ(std::get<plist_dict>(copy.payload).size(), 40u);
    // k39 went in after the table had grown, and its value has to survive the copy.
    EXPECT_EQ(
        std::get<int32_t>(std::get<plist_dict>(copy.payload).find(document.names.intern("k39"))->payload),
        39);
}

TEST(plist_reader, counts_bytes) {
    const std::string text = "a\nb\n\nc";
    // The range ends before its second pointer: the whole text has three line feeds, and equal
    // pointers give zero.
    EXPECT_EQ(count_byte(text.data(), text.data() + text.size(), '\n'), 3u);
    EXPECT_EQ(count_byte(text.data(), text.data(), '\n'), 0u);
}

} // namespace
