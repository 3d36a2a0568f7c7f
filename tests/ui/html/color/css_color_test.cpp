// The colour language: every form with the bytes it gives, the named colours checked against X11's
// rgb.txt and the standard, and var() references with their bounds.
#include "ui/html/color/css_color.h"

#include "render/color_math.h"
#include "ui/html/color/css_named_colors.h"
#include "ui/html/css/css_parser.h"
#include "ui/html/support/css_describe.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Parses a declaration block into a variable table; the sheet text and declarations must outlive it.
struct variables {
    // The declarations view this text and the table holds addresses of the declarations, so the
    // three members belong together. Use an instance where it was built: a copy's table would
    // still point into the original.
    std::string text;
    std::vector<css_declaration> declarations;
    css_variable_table table;

    // The block is moved into the member first and the parser is given the member, because the
    // parsed names and values keep pointing into the text after the constructor ends.
    explicit variables(std::string block) : text(std::move(block)) {
        css_parser parser;
        parser.init(substring(text));
        parser.parse_declarations(declarations);
        // The table is filled after parsing has finished. While the vector is still growing it may
        // move its elements, and an address taken then would be left dangling.
        for (const css_declaration& d : declarations)
            table.insert(d.name, &d);
    }
};

// The colour of a value text, or "fail".
std::string parse_color(const std::string& text, const css_variable_table* table = nullptr) {
    // The values parsed here point into the caller's text, which outlives the call; the result is
    // a fresh string and can be kept.
    css_parser parser;
    parser.init(substring(text));
    css_value_list values;
    parser.parse_value(substring("color"), values);
    // The count is checked before values[0] is touched, and it has its own answer so that a text
    // the parser drops differs from a colour that is refused. "#" yields no value and lands here,
    // while "#f" is one value and fails below.
    if (values.size() != 1)
        return "not one value";
    color c;
    if (!parse_css_color(values[0], table, c))
        return "fail";
    // The bytes come out as eight hexadecimal digits in the order red, green, blue, alpha, so
    // opaque red is "ff0000ff".
    return color_bytes(c);
}

// Adjusters run from left to right, each on the result of the one before. Red is hue 0, saturation
// 100%, lightness 50%; s(50%) l(+ 10%) makes it 50% and 60%, so the channels span 0.8 to 0.4,
// which is cc6666, and alpha(0.5) adds the final 80. An operator adjusts the present value and a
// bare amount replaces it.
TEST(css_color, form_table) {
    struct row {
        const char* text;
        // Either the eight digits of the colour, "fail" when the colour is refused, or "not one
        // value" when the parser did not deliver exactly one.
        const char* want;
    };
    // A percentage in rgb() counts by its number, so 100% is 100 or 64 in hexadecimal, and 127.5
    // rounds up to 80. In blend() the percentage is the share kept of the first colour: white with
    // black at 25% keeps 0.25 * 255, about 64, hence 404040. Between red at hue 0 and blue at hue
    // 240 the hue goes the short way round, to 300, which is ff00ff. Whiteness and blackness that
    // exceed 100% together are scaled down: 60% and 60% become half each, a mid grey.
    const row rows[] = {
        // rgb and rgba.
        {"rgb(255, 0, 0)", "ff0000ff"},
        {"rgb(100%, 0, 0)", "640000ff"},
        {"rgb(0, 127.5, 2px)", "008002ff"},
        {"rgb(255 0 0)", "fail"},
        {"rgb(255, 0)", "fail"},
        {"rgb(255, 0, 0, 1)", "fail"},
        {"rgb(256, 0, 0)", "fail"},
        {"rgb(-1, 0, 0)", "fail"},
        {"rgb(red, 0, 0)", "fail"},
        {"rgb(1 2, 0, 0)", "fail"},
        {"rgb()", "fail"},
        {"rgba(0, 0, 0, 0.5)", "00000080"},
        {"rgba(0, 0, 0, 50%)", "fail"},
        {"rgba(0, 0, 0)", "fail"},
        {"rgba(0, 0, 0, 1, 1)", "fail"},
        // hsl and hsla.
        {"hsl(120, 100%, 50%)", "00ff00ff"},
        {"hsl(120deg, 100%, 50%)", "00ff00ff"},
        {"hsl(120, 100, 50)", "fail"},
        {"hsl(361, 100%, 50%)", "fail"},
        {"hsl(0, 101%, 50%)", "fail"},
        {"hsl(0, 100%, 50%, 1)", "fail"},
        {"hsl(0, 100%)", "fail"},
        {"hsla(240, 100%, 50%, 0.5)", "0000ff80"},
        {"hsla(240, 100%, 50%)", "fail"},
        {"hsla(240, 100%, 50%, 2)", "fail"},
        // hwb.
        {"hwb(0, 0%, 0%)", "ff0000ff"},
        {"hwb(0, 0%, 0%, 0.5)", "ff000080"},
        {"hwb(120, 60%, 60%)", "808080ff"},
        {"hwb(0, 0%)", "fail"},
        {"hwb(0, 0%, 0%, 1, 1)", "fail"},
        {"hwb(0, 0, 0%)", "fail"},
        // Hexadecimal: 3, 4, 6 and 8 digits.
        {"#f00", "ff0000ff"},
        {"#abc", "aabbccff"},
        {"#f008", "ff000088"},
        {"#ff0000", "ff0000ff"},
        {"#ff000080", "ff000080"},
        {"#FfA500", "ffa500ff"},
        {"#", "not one value"},
        {"#f", "fail"},
        {"#ff", "fail"},
        {"#12345", "fail"},
        {"#1234567", "fail"},
        {"#123456789", "fail"},
        {"#xyz", "fail"},
        {"#12345g", "fail"},
        {"#-12", "fail"},
        // Keywords and names.
        {"transparent", "00000000"},
        {"Transparent", "fail"},
        {"\"transparent\"", "00000000"},
        {"gray", "808080ff"},
        {"grey", "808080ff"},
        {"RebeccaPurple", "663399ff"},
        {"\"Light Blue\"", "add8e6ff"},
        {"\"light \tblue\"", "add8e6ff"},
        {"\"light\tblue\"", "fail"},
        {"\" NAVY \"", "000080ff"},
        {"lightblu", "fail"},
        {"notacolor", "fail"},
        {"inherit", "fail"},
        {"1px", "fail"},
        {"foo(1)", "fail"},
        // color() with blend and blenda in each space.
        {"color(white blend(black 25%))", "404040ff"},
        {"color(white blend(black 0%))", "000000ff"},
        {"color(white blend(black 100%))", "ffffffff"},
        {"color(#0000 blenda(white 50%))", "80808080"},
        {"color(#0000 blend(white 50%))", "80808000"},
        {"color(red blend(blue 50% rgb))", "800080ff"},
        {"color(red blend(blue 50% hsl))", "ff00ffff"},
        {"color(red blend(blue 50% hwb))", "ff00ffff"},
        {"color(red blenda(#0000ff00 50% hsl))", "ff00ff80"},
        {"color(red blend(#0000ff00 50% hwb))", "ff00ffff"},
        {"color(red blend(blue 50% lab))", "fail"},
        {"color(red blend(blue 50% \"rgb\"))", "800080ff"},
        {"color(red blend(blue 101%))", "fail"},
        {"color(red blend(blue 50))", "fail"},
        {"color(red blend(blue))", "fail"},
        {"color(red blend(blue 50% rgb x))", "fail"},
        {"color(red blend(nocolor 50%))", "fail"},
        {"color(red blend(blue 50%, rgb))", "fail"},
        // alpha.
        {"color(red alpha(0.5))", "ff000080"},
        {"color(red a(50%))", "ff000080"},
        {"color(red alpha(* 0.5))", "fail"},
        {"color(red alpha(* 50%))", "ff000080"},
        {"color(red alpha(- 25%))", "ff0000bf"},
        {"color(red alpha(- 0.25))", "ff0000bf"},
        {"color(red alpha(+ 0.5))", "ff0000ff"},
        {"color(red alpha(2))", "ff0000ff"},
        {"color(red alpha(1px))", "ff000000"},
        {"color(red alpha(x 0.5))", "ff0000ff"},
        {"color(red alpha(/ 0.5))", "fail"},
        {"color(red alpha(1 2))", "fail"},
        {"color(red alpha(+ 1 2))", "fail"},
        // s, l, w and b under each operator.
        {"color(red s(50%))", "bf4040ff"},
        {"color(red saturation(- 50%))", "bf4040ff"},
        {"color(red s(* 50%))", "bf4040ff"},
        {"color(red s(+ 50%))", "ff0000ff"},
        {"color(red s(x 50%))", "ff0000ff"},
        {"color(red s(5))", "fail"},
        {"color(red s(5px))", "808080ff"},
        {"color(red l(+ 10%))", "ff3333ff"},
        {"color(red lightness(25%))", "800000ff"},
        {"color(red l(- 50%))", "000000ff"},
        {"color(red l(* 50%))", "800000ff"},
        {"color(red w(50%))", "ff8080ff"},
        {"color(red whiteness(+ 20%))", "ff3333ff"},
        {"color(red b(+ 50%))", "800000ff"},
        {"color(red blackness(* 50%))", "ff0000ff"},
        {"color(red b(- 10%))", "ff0000ff"},
        {"color(red w(0.5))", "fail"},
        // Adjusters in a chain, and what fails the whole colour.
        {"color(red s(50%) l(+ 10%) alpha(0.5))", "cc6666"
                                                  "80"},
        {"color(color(red alpha(0.5)) blend(blue 50%))", "80008080"},
        {"color(red)", "ff0000ff"},
        {"color()", "fail"},
        {"color(red, blue)", "fail"},
        {"color(red 5)", "fail"},
        {"color(red sepia(5%))", "fail"},
        {"color(red alpha(0.5, 1))", "fail"},
        {"color(red blue)", "fail"},
        // min-contrast: its ratio.
        {"color(black min-contrast(white))", "000000ff"},
        {"color(gray min-contrast(white))", "777777ff"},
        {"color(gray min-contrast(white 7))", "595959ff"},
        {"color(gray min-contrast(white 22))", "fail"},
        {"color(gray min-contrast(white 0.5))", "fail"},
        {"color(gray min-contrast(white 5px))", "fail"},
        {"color(gray min-contrast(nocolor))", "fail"},
        {"color(gray min-contrast(white 4.5 1))", "fail"},
        // var() without a table.
        {"var(--x)", "fail"},
    };
    // The row's text is added to the message so that a failure names its row, and EXPECT lets the
    // remaining rows still run.
    for (const row& r : rows)
        EXPECT_EQ(parse_color(r.text), r.want) << r.text;
}

// The search halves its steps and stops once the ratio is reached and barely changing, or after 20
// steps; so it lands near the ratio, possibly a hair short of it.
TEST(css_color, min_contrast_moves_the_colour_to_about_the_ratio) {
    // Channels run from 0 to 1, so a byte is divided by 255. These must be the same colours that
    // the row texts name, since the test compares the parsed result with a direct call on these
    // numbers; gray is byte 128.
    const color white{1, 1, 1, 1}, black{0, 0, 0, 1}, gray{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
    const color dark{0x22 / 255.0f, 0x22 / 255.0f, 0x22 / 255.0f, 1};
    // The start and background repeat in numbers what the text says in words. A row changed in one
    // place has to be changed in the other.
    struct row {
        const char* text;
        color start, background;
        // Where the text names no ratio, as in the first and last rows, 4.5 is the default that
        // the parser is expected to supply.
        float ratio;
    };
    // The rows move in both directions: gray has to darken against white and lighten against black
    // or #222.
    const row rows[] = {
        {"color(gray min-contrast(white))", gray, white, 4.5f},
        {"color(gray min-contrast(white 7))", gray, white, 7},
        {"color(gray min-contrast(black 10))", gray, black, 10},
        {"color(#777 min-contrast(#222))", {0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f, 1}, dark, 4.5f},
    };
    for (const row& r : rows) {
        // This proves that the text form hands the right colours and ratio to the search. It says
        // nothing about the search itself, which would be wrong on both sides alike; the ratios
        // measured below cover that.
        EXPECT_EQ(parse_color(r.text), color_bytes(ensure_min_contrast(r.start, r.background, r.ratio)))
            << r.text;
        // The text is parsed a second time because parse_color returns rounded bytes, and the
        // ratio is to be measured on the colour as the search left it.
        css_parser parser;
        parser.init(substring(r.text));
        css_value_list values;
        parser.parse_value(substring(), values);
        color got;
        // A failed parse must stop the test here, since the measurements below would otherwise
        // read a colour that was never set.
        ASSERT_TRUE(parse_css_color(values[0], nullptr, got)) << r.text;
        // By the WCAG formula gray on white starts at about 3.95, so the first row has to gain
        // roughly half a unit to reach 4.5.
        const float before = contrast_ratio(relative_luminance(r.start), relative_luminance(r.background));
        const float after = contrast_ratio(relative_luminance(got), relative_luminance(r.background));
        EXPECT_GT(after, before) << r.text;
        // The tolerance works both ways, as the search may end on either side of the ratio: for
        // 4.5 the accepted range is 4.25 to 4.75. The rounded result 777777 on white is about
        // 4.48.
        EXPECT_NEAR(after, r.ratio, 0.25f) << r.text << " gives " << color_bytes(got);
    }
    // Already enough: unchanged.
    EXPECT_EQ(parse_color("color(black min-contrast(white 4.5))"), "000000ff");
}

TEST(css_color, var_table) {
    // The block mixes colours with things a reference must refuse: two values, a percentage, an
    // empty value, a cycle of two and a reference to itself. The entry --adjusted has a reference
    // inside a function, so the table must also reach nested colours.
    variables vars("--red: red; --two: red blue; --fn: rgb(0, 0, 255); --ref: var(--fn); --half: 50%;"
                   "--a: var(--b); --b: var(--a); --self: var(--self); --empty: ;"
                   "--adjusted: color(var(--red) alpha(0.5));");
    struct row {
        const char* text;
        const char* want;
    };
    // The path of var(--ref) is --ref, then --fn, then rgb(0, 0, 255). The blend row resolves a
    // reference on both sides, half blue and half red, which gives 800080.
    const row rows[] = {
        {"var(--red)", "ff0000ff"},
        {"var(--fn)", "0000ffff"},
        {"var(--ref)", "0000ffff"},
        {"var(--adjusted)", "ff000080"},
        {"color(var(--ref) blend(var(--red) 50%))", "800080ff"},
        {"var(--unbound)", "fail"},
        {"var(--two)", "fail"},
        {"var(--half)", "fail"},
        {"var(--empty)", "fail"},
        {"var(--a)", "fail"},
        {"var(--self)", "fail"},
        {"var(--red, blue)", "fail"},
        {"var(--red --fn)", "fail"},
        {"var()", "fail"},
        {"var(\"--red\")", "ff0000ff"},
    };
    for (const row& r : rows)
        EXPECT_EQ(parse_color(r.text, &vars.table), r.want) << r.text;
}

// A chain of references within the bound resolves; a longer one, or a cycle, fails quickly.
TEST(css_color, var_chains_end_at_the_depth_bound) {
    // Builds the given number of references and ends them in a real colour. For two links the
    // block is --v0: var(--v1); --v1: var(--v2); --v2: teal;
    const auto chain = [](int links) {
        std::string block;
        for (int i = 0; i < links; ++i)
            block += "--v" + std::to_string(i) + ": var(--v" + std::to_string(i + 1) + ");";
        return block + "--v" + std::to_string(links) + ": teal;";
    };
    // The var(--v0) in the text and the final teal each take a level besides the links, so this
    // many links make max_color_depth levels in all.
    variables within(chain(max_color_depth - 2));
    EXPECT_EQ(parse_color("var(--v0)", &within.table), "008080ff");
    // The chain still ends in a valid colour, so a failure can come from its length alone and not
    // from an unbound name.
    variables beyond(chain(max_color_depth + 5));
    EXPECT_EQ(parse_color("var(--v0)", &beyond.table), "fail");

    // Each level uses the one below three times and stays within the depth bound: without a budget
    // --d14 would take 3^14 colours.
    std::string tripling = "--d0: red;";
    // The names count up from the plain colour --d0, and each new one refers to its predecessor
    // three times: as the base and in both blends.
    for (int i = 1; i <= 14; ++i) {
        const std::string below = "var(--d" + std::to_string(i - 1) + ")";
        tripling += "--d" + std::to_string(i) + ": color(" + below + " blend(" + below + " 50%) blend(" +
                    below + " 50%));";
    }
    variables tripled(tripling);
    // Five levels take 3^5 = 243 uses of --d0, which the budget has to allow. Red blended with red
    // stays red, so the expected colour is simple however many blends were made.
    EXPECT_EQ(parse_color("var(--d5)", &tripled.table), "ff0000ff");
    // Fourteen levels would take 4,782,969 uses. The answer must be a failure rather than a long
    // wait or a colour worked out halfway.
    EXPECT_EQ(parse_color("var(--d14)", &tripled.table), "fail");
}

// In the text the alpha digits come last, but in the packed number alpha is the top byte. For
// "#f008" each digit is doubled to ff, 00, 00, 88 and the result is 0x88FF0000; the forms without
// alpha get ff on top.
TEST(css_color, hex_packs_argb) {
    struct row {
        const char* text;
        bool ok;
        std::uint32_t want;
    };
    // The function is called directly, without the parser in front, so these rows also hold texts
    // that would not arrive as one hash value, such as "#12 4" or one with no "#" at all.
    const row rows[] = {
        {"#f00", true, 0xFFFF0000u},
        {"#f008", true, 0x88FF0000u},
        {"#123456", true, 0xFF123456u},
        {"#12345678", true, 0x78123456u},
        {"#ABCDEF", true, 0xFFABCDEFu},
        {"123", false, 0},
        {"#12 4", false, 0},
        {"#", false, 0},
    };
    for (const row& r : rows) {
        argb_color packed;
        ASSERT_EQ(parse_hex_color(substring(r.text), packed), r.ok) << r.text;
        // A refused text promises nothing about the packed value, so it is compared for accepted
        // rows alone.
        if (r.ok) {
            EXPECT_EQ(packed.value, r.want) << r.text;
        }
    }
}

// The CSS values of the names X11's rgb.txt lacks or gives differently, typed from the standard.
const std::map<std::string, std::uint32_t> standard_only = {
    {"aqua", 0x00FFFF},   {"crimson", 0xDC143C}, {"fuchsia", 0xFF00FF},       {"indigo", 0x4B0082},
    {"lime", 0x00FF00},   {"olive", 0x808000},   {"rebeccapurple", 0x663399}, {"silver", 0xC0C0C0},
    {"teal", 0x008080},   {"gray", 0x808080},    {"grey", 0x808080},          {"green", 0x008000},
    {"maroon", 0x800000}, {"purple", 0x800080},
};

std::map<std::string, std::uint32_t> read_rgb_txt(const char* path) {
    std::map<std::string, std::uint32_t> names;
    // A file that cannot be opened gives no lines and thus an empty map; the caller checks for
    // that.
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Empty lines are tested first because line[0] is read next; a "!" marks a comment in this
        // format.
        if (line.empty() || line[0] == '!')
            continue;
        std::istringstream fields(line);
        // Three decimal numbers come before the name and are packed as 0xRRGGBB, the layout of the
        // colour table: 173 216 230 becomes 0xADD8E6.
        unsigned r, g, b;
        if (!(fields >> r >> g >> b))
            continue;
        // The words of a name are joined without spaces, so "light blue" and "LightBlue" end up
        // under the same key once lowered.
        std::string word, name;
        while (fields >> word)
            name += word;
        ascii_lower_in_place(name);
        // The first spelling of a name wins, as in the file's own order.
        names.emplace(name, r << 16 | g << 8 | b);
    }
    return names;
}

// Each table entry is checked against exactly one source: the list typed from the standard if it
// holds the name, otherwise rgb.txt. A name found in neither fails.
TEST(css_color, named_colours_agree_with_x11_except_where_css_departs) {
    const std::map<std::string, std::uint32_t> x11 = read_rgb_txt("/usr/share/X11/rgb.txt");
    // Without this check an unreadable file would show up as a confusing failure on the first
    // ordinary name.
    ASSERT_FALSE(x11.empty()) << "rgb.txt of x11-common is needed";
    const std::span<const css_named_color> table = css_named_colors();
    // CSS defines 148 named colours, counting both spellings of the greys. A dropped name would go
    // unnoticed by the loop, which visits just what the table holds.
    ASSERT_EQ(table.size(), 148u);
    std::vector<std::string> missing_from_x11;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::string name = table[i].name;
        if (i > 0) {
            // The comparison is strict, so it rules out duplicates as well as wrong order.
            EXPECT_LT(std::string(table[i - 1].name), name) << "the table must stay sorted for the search";
        }
        const auto standard = standard_only.find(name);
        const auto in_x11 = x11.find(name);
        if (standard != standard_only.end()) {
            EXPECT_EQ(table[i].rgb, standard->second) << name;
            if (in_x11 == x11.end())
                missing_from_x11.push_back(name);
            else {
                // A listed name that X11 also has must really differ there; otherwise its place in
                // the list would hide the comparison with the file.
                EXPECT_NE(in_x11->second, table[i].rgb) << name << " departs from X11";
            }
            continue;
        }
        // The test has to stop on a missing name, because the next line reads through the
        // iterator.
        ASSERT_NE(in_x11, x11.end()) << name << " is neither in rgb.txt nor typed from the standard";
        EXPECT_EQ(table[i].rgb, in_x11->second) << name;
    }
    // Of the fourteen listed names, gray, grey, green, maroon and purple are expected in rgb.txt
    // with other values. The other nine should be absent from it.
    EXPECT_EQ(missing_from_x11.size(), 9u);
}

TEST(css_color, find_named_color_ignores_ascii_case_and_finds_every_name) {
    for (const css_named_color& entry : css_named_colors()) {
        std::string upper = entry.name;
        // In ASCII a small letter lies 32 above its capital, so 'a' at 97 becomes 'A' at 65; other
        // characters stay as they are.
        for (char& c : upper)
            c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
        // Comparing addresses shows that the search found this very entry and returns a pointer
        // into the table rather than to a copy.
        EXPECT_EQ(find_named_color(substring(upper)), &entry) << upper;
        EXPECT_EQ(find_named_color(substring(entry.name)), &entry) << entry.name;
    }
    EXPECT_EQ(find_named_color(substring("")), nullptr);
    // This sorts after the last name, so the search must notice that it ran to the end of the
    // table instead of reading there.
    EXPECT_EQ(find_named_color(substring("zzz")), nullptr);
    // This sorts before the first name, where a search that lands on the nearest entry must still
    // compare the name and refuse it.
    EXPECT_EQ(find_named_color(substring("aaa")), nullptr);
}

} // namespace
