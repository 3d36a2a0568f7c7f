// Properties of layout over seeded random documents at random widths: lines fit unless they hold one
// unbreakable piece, no word is lost or doubled at a wrap, layout is repeatable and lines of a
// paragraph do not overlap.
#include "ui/html/layout/layout.h"
#include "ui/html/style/cascade.h"
#include "ui/html/support/layout_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <random>

namespace zarirevu {
namespace {

// Lays out generated HTML at generated widths and checks rules that must hold whatever comes out.
// Each round builds a maker from its seed, styles the markup with this host sheet, lays it out,
// then walks the lines once, gathering their text and testing their edges, before it compares that
// text and a second layout. Markup and width both follow from the seed, so with the same standard
// library a reported seed brings the case back.
constexpr const char* property_host_style =
    "body {margin: 0} p {margin: 0} ul {margin: 0; padding-left: 40px}";

// One generator feeds every choice, so a pick added anywhere changes all that is drawn after it
// and gives each seed a new document.
class document_maker {
public:
    explicit document_maker(std::uint32_t seed) : random_(seed) {}

    std::string make() {
        std::string html = "<body>";
        const int blocks = pick(1, 4);
        for (int b = 0; b < blocks; ++b) {
            if (pick(0, 3) == 0) {
                html += "<ul>";
                for (int i = pick(1, 3); i > 0; --i)
                    html += "<li>" + inline_content(2) + "</li>";
                html += "</ul>";
            } else {
                html += "<p>" + inline_content(2) + "</p>";
            }
            html += space();
        }
        return html + "</body>";
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

    std::string word() {
        std::string w;
        for (int i = pick(1, 12); i > 0; --i)
            w += char('a' + pick(0, 25));
        return w;
    }

    // One result in five is empty, which lets neighbouring pieces touch with no place to break
    // between them.
    std::string space() {
        static const char* const spaces[] = {" ", "  ", "\n", " \t ", ""};
        return spaces[pick(0, 4)];
    }

    // Recursion ends because the nesting cases 6 to 9 need a depth above 0: at depth 0 the pick
    // stops at 5, and each nested call passes one less. The callers start at 2, so at most two
    // nesting elements enclose a piece.
    std::string inline_content(int depth) {
        std::string html = space();
        for (int i = pick(1, 6); i > 0; --i) {
            switch (pick(0, depth > 0 ? 11 : 5)) {
            case 0:
                html += word() + "<wbr>" + word();
                break;
            case 1:
                html += "<br>";
                break;
            case 2:
                html += "<img src=" + std::to_string(pick(4, 90)) + "x" + std::to_string(pick(4, 30)) + ">";
                break;
            case 3:
                html += "<span style='display:inline-block;width:" + std::to_string(pick(20, 70)) + "px'>" +
                        word().substr(0, 2) + "</span>";
                break;
            case 6:
                html += "<b>" + inline_content(depth - 1) + "</b>";
                break;
            case 7:
                html += "<a href=x>" + inline_content(depth - 1) + "</a>";
                break;
            case 8:
                html += "<span style='background-color:#fc0;padding:0 " + std::to_string(pick(0, 6)) +
                        "px;border:1px solid #000'>" + inline_content(depth - 1) + "</span>";
                break;
            case 9:
                html += "<span style='white-space:nowrap'>" + inline_content(depth - 1) + "</span>";
                break;
            default:
                html += word();
                break;
            }
            html += space();
        }
        return html;
    }

    std::mt19937 random_;
};

// Layout adds the markers and the source has no text for them, so the test leaves them out of its
// comparison. Generated words hold only a to z, so none can start with the bullet.
bool is_marker(const layout_run& run) {
    // Text directly in a list item has the item as its node too; the marker is told by its glyph.
    return run.node && run.node->is_element() &&
           static_cast<const element_node*>(run.node)->tag->text() == substring("li") &&
           run.text.starts_with(substring("\xE2\x80\xA2"));
}

bool from_inline_block(const layout_run& run) {
    return run.node && run.node->is_element() &&
           static_cast<const element_node*>(run.node)->style.display == display_inline_block;
}

// A break may fall after a gap (an invisible space), at a visible space, or after an image or an
// inline block, once the line holds something other than spaces; an overflowing line must hold no
// such place before its last run.
bool is_single_piece(const layout_line& line) {
    bool content = false;
    // The last run is left out, as a break after it would not shorten the line; a line of one run
    // or none passes.
    for (std::size_t i = 0; i + 1 < line.runs.size(); ++i) {
        const layout_run& run = line.runs[i];
        const layout_run& next = line.runs[i + 1];
        // Leading spaces are not content: a space then "abc" passes, while "abc", a space and "de"
        // fail at the first run, because a visible space follows it.
        content |= run.text != substring(" ");
        if (content && (run.text.empty() || from_inline_block(run) || run.text == substring(" ") ||
                        next.text == substring(" ") || next.outer.x0 > run.outer.x1 + 1e-9))
            return false;
    }
    return true;
}

// Layout collapses spaces and drops them at wraps, so the two texts can only be compared without
// whitespace; a lost or doubled letter still shows.
std::string without_whitespace(substring text) {
    std::string out;
    for (const char* c = text.begin; c != text.end; ++c)
        if (*c != ' ' && *c != '\n' && *c != '\t' && *c != '\r')
            out += *c;
    return out;
}

TEST(layout_property, random_documents_fit_keep_their_words_and_repeat) {
    const std::uint32_t base_seed = 0x63D0C;
    std::cout << "layout property base seed " << base_seed << "\n";
    for (std::uint32_t i = 0; i < 300; ++i) {
        const std::uint32_t seed = base_seed + i;
        document_maker maker(seed);
        const std::string html = maker.make();
        // The product wraps at 32 bits and spreads neighbouring seeds over whole widths from 30 to
        // 429. The base seed gives 2092884300, which is 300 modulo 400, so width 330.
        const double width = 30 + double((seed * 2654435761u) % 400);
        SCOPED_TRACE(testing::Message() << "seed " << seed << " width " << width << "\n" << html);
        styled_document styled(html, property_host_style);
        const layout_result result = layout_document(styled.doc(), width);

        std::string laid_text;
        for (std::size_t l = 0; l < result.lines.size(); ++l) {
            const layout_line& line = result.lines[l];
            bool nowrap = false;
            for (const layout_run& run : line.runs) {
                // One nowrap run excuses the whole line from the width check, since its text may
                // not be broken.
                nowrap |= run.style->white_space == 1;
                if (!is_marker(run))
                    laid_text += without_whitespace(run.text);
            }
            if (line.bounds.x1 > width + 1e-9 && !nowrap)
                EXPECT_TRUE(is_single_piece(line)) << "line " << l << " overflows";
            if (l > 0)
                EXPECT_GE(line.bounds.y0, result.lines[l - 1].bounds.y1 - 1e-9)
                    << "line " << l << " overlaps";
        }
        std::string source_text;
        collect_text(*styled.doc().find_body(), source_text);
        EXPECT_EQ(laid_text, without_whitespace(substring(source_text)));
        // The second layout uses the same styled document, so state left behind by the first would
        // show as a different dump.
        EXPECT_EQ(dump_layout(layout_document(styled.doc(), width)), dump_layout(result));
        if (testing::Test::HasFailure())
            break;
    }
}

} // namespace
} // namespace zarirevu
