// Colour texts: the named colours against X11's own colour list (/usr/share/X11/rgb.txt, Debian's
// x11-common), the names that list lacks, and the hexadecimal forms.
#include "platform/color/x11_colors.h"
#include "platform/color_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The names the table must hold, as the design lists them: "name[1-4]" stands for the name and the
// name followed by 1 to 4.
const char* const listed_names =
    "aliceblue, antiquewhite[1-4], aquamarine[1-4], azure[1-4], beige, bisque[1-4], black, "
    "blanchedalmond, blue[1-4], blueviolet, brown[1-4], burlywood[1-4], cadetblue[1-4], "
    "chartreuse[1-4], chocolate[1-4], coral[1-4], cornflowerblue, cornsilk[1-4], crimson, cyan[1-4], "
    "darkblue, darkcyan, darkgoldenrod[1-4], darkgray, darkgreen, darkgrey, darkkhaki, darkmagenta, "
    "darkolivegreen[1-4], darkorange[1-4], darkorchid[1-4], darkred, darksalmon, darkseagreen[1-4], "
    "darkslateblue, darkslategray[1-4], darkslategrey, darkturquoise, darkviolet, deeppink[1-4], "
    "deepskyblue[1-4], dimgray, dimgrey, dodgerblue[1-4], firebrick[1-4], floralwhite, forestgreen, "
    "gainsboro, ghostwhite, gold[1-4], goldenrod[1-4], gray, gray0 to gray100, green[1-4], "
    "greenyellow, grey, grey0 to grey100, honeydew[1-4], hotpink[1-4], indianred[1-4], indigo, "
    "indigo2, ivory[1-4], khaki[1-4], lavender, lavenderblush[1-4], lawngreen, lemonchiffon[1-4], "
    "lightblue[1-4], lightcoral, lightcyan[1-4], lightgoldenrod[1-4], lightgoldenrodyellow, "
    "lightgray, lightgreen, lightgrey, lightpink[1-4], lightsalmon[1-4], lightseagreen, "
    "lightskyblue[1-4], lightslateblue, lightslategray, lightslategrey, lightsteelblue[1-4], "
    "lightyellow[1-4], limegreen, linen, magenta[1-4], maroon[1-4], mediumaquamarine, mediumblue, "
    "mediumorchid[1-4], mediumpurple[1-4], mediumseagreen, mediumslateblue, mediumspringgreen, "
    "mediumturquoise, mediumvioletred, midnightblue, mintcream, mistyrose[1-4], moccasin, "
    "navajowhite[1-4], navy, navyblue, oldlace, olivedrab[1-4], orange[1-4], orangered[1-4], "
    "orchid[1-4], palegoldenrod, palegreen[1-4], paleturquoise[1-4], palevioletred[1-4], papayawhip, "
    "peachpuff[1-4], peru, pink[1-4], plum[1-4], powderblue, purple[1-4], red[1-4], rosybrown[1-4], "
    "royalblue[1-4], saddlebrown, salmon[1-4], sandybrown, seagreen[1-4], seashell[1-4], sgibeet, "
    "sgibrightgray, sgibrightgrey, sgichartreuse, sgidarkgray, sgidarkgrey, "
    "sgigray0 to sgigray100 and sgigrey0 to sgigrey100 in steps of 4, sgilightblue, sgilightgray, "
    "sgilightgrey, sgimediumgray, sgimediumgrey, sgiolivedrab, sgisalmon, sgislateblue, "
    "sgiverydarkgray, sgiverydarkgrey, sgiverylightgray, sgiverylightgrey, sienna[1-4], "
    "skyblue[1-4], slateblue[1-4], slategray[1-4], slategrey, snow[1-4], springgreen[1-4], "
    "steelblue[1-4], tan[1-4], thistle[1-4], tomato[1-4], turquoise[1-4], violet, violetred[1-4], "
    "wheat[1-4], white, whitesmoke, yellow[1-4], yellowgreen";

// The list is cut at each ", " and an item takes one of four forms: a base with "[1-4]", the SGI
// grey ranges, a plain grey range, or a single name. The last item has no separator after it, so
// it ends at the end of the text.
std::vector<std::string> expand_listed_names() {
    std::vector<std::string> names;
    std::string list = listed_names;
    std::size_t start = 0;
    while (start < list.size()) {
        std::size_t comma = list.find(", ", start);
        if (comma == std::string::npos)
            comma = list.size();
        const std::string item = list.substr(start, comma - start);
        // Steps over the comma and the space. After the last item this lands two past the end of
        // the text, which ends the loop.
        start = comma + 2;
        // The size check comes first so that size() - 5 cannot wrap round for short items such as
        // "navy" or "red".
        if (item.size() > 5 && item.compare(item.size() - 5, 5, "[1-4]") == 0) {
            // "azure[1-4]" gives five names: azure, azure1, azure2, azure3 and azure4.
            const std::string base = item.substr(0, item.size() - 5);
            names.push_back(base);
            for (char digit = '1'; digit <= '4'; ++digit)
                names.push_back(base + digit);
        } else if (item.rfind("sgigray0 to", 0) == 0) {
            // The whole SGI phrase holds no ", ", so it arrives as one item and gives 26 levels in
            // two spellings, 52 names. It has to be tested before the general " to " form, which
            // would match it too and count in steps of one.
            for (const char* base : {"sgigray", "sgigrey"})
                for (int n = 0; n <= 100; n += 4)
                    names.push_back(base + std::to_string(n));
        } else if (item.find(" to ") != std::string::npos) {
            // Cutting "gray0 to gray100" at its first '0' leaves "gray", and the loop then adds
            // gray0 to gray100, 101 names.
            const std::string base = item.substr(0, item.find('0'));
            for (int n = 0; n <= 100; ++n)
                names.push_back(base + std::to_string(n));
        } else {
            names.push_back(item);
        }
    }
    // The one SGI entry the list leaves to the implementer.
    names.push_back("sgiteal");
    return names;
}

// rgb.txt's names folded to one lower-case word, first value kept.
std::map<std::string, std::uint32_t> read_rgb_txt() {
    std::map<std::string, std::uint32_t> colors;
    // If the file cannot be opened the reading loop never runs and the map stays empty, which the
    // size check in the test reports.
    std::ifstream file("/usr/share/X11/rgb.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '!')
            continue;
        std::istringstream fields(line);
        unsigned red = 0, green = 0, blue = 0;
        // A line that does not start with three decimal numbers is no colour entry and is passed
        // over.
        if (!(fields >> red >> green >> blue))
            continue;
        std::string word, name;
        // Joining the words makes the spaced and the unspaced spelling of a colour the same key:
        // "alice blue" becomes "aliceblue".
        while (fields >> word)
            name += word;
        // The lambda takes an unsigned char because std::tolower is undefined for negative values,
        // which a plain char can hold.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Packs the channels as 0xRRGGBB, so 240 248 255 becomes 0xF0F8FF. emplace leaves an
        // existing key alone, so a later spelling of the same name changes nothing.
        colors.emplace(name, red << 16 | green << 8 | blue);
    }
    return colors;
}

// The level must be at most 255, or it would spill into the next channel. Level 0x1e gives
// 0x1e1e1e.
std::uint32_t grey(unsigned level) {
    return level << 16 | level << 8 | level;
}

// Turns 0xRRGGBB into the rgba8 word, which has red in its lowest byte and alpha in its highest.
// Crimson, 0xdc143c, becomes 0xFF3C14DC. The top byte of the argument must be zero, since rgb >>
// 16 is not masked.
rgba8 opaque(std::uint32_t rgb) {
    return rgba8{(rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16 | 0xFF000000u};
}

// The table is checked in two steps: its names against the expanded list, then the value
// parse_color gives for each listed name against rgb.txt or, failing that, the designed values.
TEST(color_text, names_have_rgb_txt_values_or_the_designed_ones) {
    const std::map<std::string, std::uint32_t> rgb_txt = read_rgb_txt();
    // Stops the test here, so that a missing file gives one clear message and not a failure for
    // name after name.
    ASSERT_GT(rgb_txt.size(), 600u) << "x11-common's rgb.txt is missing";
    std::map<std::string, std::uint32_t> designed = {
        {"crimson", 0xdc143c},         {"indigo", 0x4b0082},           {"indigo2", 0x218868},
        {"sgibeet", 0x8e388e},         {"sgibrightgray", 0xc5c1aa},    {"sgibrightgrey", 0xc5c1aa},
        {"sgichartreuse", 0x71c671},   {"sgidarkgray", 0x555555},      {"sgidarkgrey", 0x555555},
        {"sgilightblue", 0x7d9ec0},    {"sgilightgray", 0xaaaaaa},     {"sgilightgrey", 0xaaaaaa},
        {"sgimediumgray", 0x848484},   {"sgimediumgrey", 0x848484},    {"sgiolivedrab", 0x8e8e38},
        {"sgisalmon", 0xc67171},       {"sgislateblue", 0x7171c6},     {"sgiverydarkgray", 0x282828},
        {"sgiverydarkgrey", 0x282828}, {"sgiverylightgray", 0xd6d6d6}, {"sgiverylightgrey", 0xd6d6d6},
        {"sgiteal", 0x388e8e},
    };
    // N × 2.55 rounded down.
    for (unsigned n = 0; n <= 100; n += 4)
        designed["sgigray" + std::to_string(n)] = designed["sgigrey" + std::to_string(n)] =
            grey(n * 255 / 100);

    const std::vector<std::string> names = expand_listed_names();
    // Checks the expansion itself, so that a slip in reading the list is not mistaken for a fault
    // in the table.
    EXPECT_EQ(names.size(), 731u);
    EXPECT_EQ(x11_named_color_count, 731u);
    std::set<std::string> in_table;
    for (std::size_t i = 0; i < x11_named_color_count; ++i) {
        in_table.insert(x11_named_colors[i].name);
        // Each name must be strictly greater than the one before in byte order, which also rules
        // out duplicates; the set alone would hide those. In this order gray10 comes before gray2.
        if (i > 0) {
            EXPECT_LT(std::strcmp(x11_named_colors[i - 1].name, x11_named_colors[i].name), 0) << i;
        }
    }
    // Comparing whole sets catches both a listed name the table lacks and a table name that is not
    // listed.
    EXPECT_EQ(in_table, std::set<std::string>(names.begin(), names.end()));

    for (const std::string& name : names) {
        const auto from_file = rgb_txt.find(name);
        const auto from_design = designed.find(name);
        // Must stop the test when neither source knows the name, because the expected value is
        // then read through one of the two iterators.
        ASSERT_TRUE(from_file != rgb_txt.end() || from_design != designed.end()) << name;
        // Where both give a value, the file's must be the designed one.
        const std::uint32_t expected = from_file != rgb_txt.end() ? from_file->second : from_design->second;
        if (from_file != rgb_txt.end() && from_design != designed.end()) {
            EXPECT_EQ(from_file->second, from_design->second) << name;
        }
        // The start value has alpha 0x12 while every expected colour has alpha 0xFF, so a parse
        // that returns true without writing its result still fails.
        rgba8 parsed{0x12345678u};
        EXPECT_TRUE(parse_color(name, parsed)) << name;
        EXPECT_EQ(parsed, opaque(expected)) << name;
    }
    // Spot values that set this table apart from other colour lists.
    const struct {
        const char* name;
        std::uint32_t rgb;
    } spots[] = {{"green", 0x00ff00},  {"gray", 0xbebebe},   {"maroon", 0xb03060},   {"purple", 0xa020f0},
                 {"gray50", 0x7f7f7f}, {"gray12", 0x1f1f1f}, {"sgigray12", 0x1e1e1e}};
    // CSS gives green, gray, maroon and purple other values, for example 0x008000 for green. The
    // pair gray12 and sgigray12 shows the two roundings of 30.6: 0x1f and 0x1e.
    for (const auto& spot : spots) {
        rgba8 parsed;
        ASSERT_TRUE(parse_color(spot.name, parsed));
        EXPECT_EQ(parsed, opaque(spot.rgb)) << spot.name;
    }
    // In Debian's file, but not a name of this table.
    ASSERT_TRUE(rgb_txt.count("debianred"));
    // A failed parse must leave the output as it was, so it starts from a value that can be
    // recognised afterwards.
    rgba8 untouched{0x01020304u};
    EXPECT_FALSE(parse_color("debianred", untouched));
    EXPECT_EQ(untouched.value, 0x01020304u);
}

// Three, four, six and eight digits are accepted. In the short forms each digit is doubled, so
// "#f008" means ff 00 00 88 and gives the word 0x880000FF. Without alpha digits the colour is
// opaque. Names ignore case and may be written as separate words.
TEST(color_text, hexadecimal_forms_and_spellings) {
    struct row {
        const char* text;
        bool ok;
        std::uint32_t value; // rgba8 word when ok
    } rows[] = {
        {"#f00", true, 0xFF0000FF},
        {"#f008", true, 0x880000FF},
        {"#ff000080", true, 0x800000FF},
        {"#ff00", true, 0x0000FFFF},
        {"#12345678", true, 0x78563412},
        {"#ABCDEF", true, 0xFFEFCDAB},
        {"#abc", true, 0xFFCCBBAA},
        {"#fffff", false, 0},
        {"#", false, 0},
        {"#fffffffff", false, 0},
        {"#12zz56", false, 0},
        {"#ff00 ", false, 0},
        {"Alice Blue", true, 0xFFFFF8F0},
        {"ALICEBLUE", true, 0xFFFFF8F0},
        {"aliceblue", true, 0xFFFFF8F0},
        {" alice\tblue ", true, 0xFFFFF8F0},
        {"alice\tblue", false, 0},
        {"Light Goldenrod Yellow", true, 0xFFD2FAFA},
        {"notacolour", false, 0},
        {"", false, 0},
        {"aliceblue1", false, 0},
        {"zzz", false, 0},
    };
    for (const row& r : rows) {
        // No row expects 0x5A5A5A5A, so the same variable shows both that a good text writes its
        // value and that a refused one writes nothing.
        rgba8 out{0x5A5A5A5Au};
        EXPECT_EQ(parse_color(r.text, out), r.ok) << '"' << r.text << '"';
        EXPECT_EQ(out.value, r.ok ? r.value : 0x5A5A5A5Au) << '"' << r.text << '"';
    }
}

} // namespace
