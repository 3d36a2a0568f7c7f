// Small documents laid out with a fixed-advance face and compared with their dumps: one per rule of
// block formatting and line breaking that is easy to get wrong.
#include "ui/html/layout/layout.h"
#include "ui/html/support/layout_support.h"

#include <gtest/gtest.h>

namespace zarirevu {
namespace {

// Zero body margin and a 16 px line height, so that one line of text is 16 high.
constexpr const char* plain = "body {margin: 0} html {line-height: 16px}";

// Lays out small documents at a given width and compares the printed result with a literal dump.
// laid_out() styles the html with the shared plain sheet, runs the layout and returns the dump,
// and the test calls it for each row of its table. A dump lists the lines with their runs, then
// the boxes, then the overall size, with rectangles as left,top right,bottom. The numbers follow
// from the fixed face: a character is 8 wide, a line of text is 16 high and its baseline lies 12
// below its top, so "aaa" fills 0,0 to 24,16.
struct golden_case {
    // Says which rule the case protects, and is shown with a failure.
    const char* name;
    const char* html;
    double width;
    // The html box keeps the available width, while the size line reports how far the content
    // reaches, so the two differ when content overflows or falls short. In the ten-letter case the
    // box ends at 40 and the size is 80.
    const char* dump;
};

// The styled document is a local that lives until the dump has been written, and what is returned
// is a string with no ties to it.
std::string laid_out(const char* html, double width) {
    styled_document styled(html, plain);
    return dump_layout(layout_document(styled.doc(), width));
}

// Some vertical positions worked out. Paragraph margins of 16 collapse to one gap, so the second
// line starts at 16 + 16 + 16 = 48, and the total is 80 with the last margin. The inline block is
// two lines high and sits on its second baseline, 16 + 12 = 28, which pushes the text beside it
// down to 28 - 12 = 16. An image stands on the baseline, so one 10 high in a line with baseline 12
// has its top at 2.
TEST(layout_golden, documents_match_their_dumps) {
    // Some horizontal positions worked out. At width 50, "aaa bbb" needs 24 + 8 + 24 = 56, so it
    // wraps, and the space at the break does not count towards the size. The split span begins at
    // 24 and its left border moves "bb" to 25; "cc" would end at 65, beyond 60, so it wraps, and
    // each piece keeps just the border sides and corners at its own outer end. The list marker is
    // 16 wide and ends where the content starts, at 20, hence 4. Centring "aa" in 40 gives (40 -
    // 16) / 2 = 12.
    const golden_case cases[] = {
        {"whitespace only body has no lines, only its margins", "<body style='margin:5px'> \n\t </body>", 100,
         "box html 0,0 100,10 bg FFFFFFFF\nsize 10,10\n"},
        {"second word wraps without a trailing space run", "<body>aaa bbb</body>", 50,
         "line 0,0 24,16 base 12\n"
         "  'aaa' 0,0 24,16\n"
         "line 0,16 24,32 base 28\n"
         "  'bbb' 0,16 24,32\n"
         "box html 0,0 50,32 bg FFFFFFFF\n"
         "size 24,32\n"},
        {"a word wider than the width overflows on its own line", "<body>abcdefghij</body>", 40,
         "line 0,0 80,16 base 12\n"
         "  'abcdefghij' 0,0 80,16\n"
         "box html 0,0 40,16 bg FFFFFFFF\n"
         "size 80,16\n"},
        {"whitespace collapses to one space and vanishes at the start", "<body>  aa  \n\t bb</body>", 200,
         "line 0,0 40,16 base 12\n"
         "  'aa' 0,0 16,16\n"
         "  'bb' 24,0 40,16\n"
         "box html 0,0 200,16 bg FFFFFFFF\n"
         "size 40,16\n"},
        {"nowrap wraps nothing, images included",
         "<body style='white-space:nowrap'>aa bb <img src=30x10></body>", 30,
         "line 0,0 78,16 base 12\n"
         "  'aa' 0,0 16,16\n"
         "  'bb' 24,0 40,16\n"
         "  <img> 48,2 78,12\n"
         "box html 0,0 30,16 bg FFFFFFFF\n"
         "size 78,16\n"},
        {"a word breaks at wbr", "<body>aaaa<wbr>bbbb</body>", 40,
         "line 0,0 32,16 base 12\n"
         "  'aaaa' 0,0 32,16\n"
         "line 0,16 32,32 base 28\n"
         "  'bbbb' 0,16 32,32\n"
         "box html 0,0 40,32 bg FFFFFFFF\n"
         "size 32,32\n"},
        {"an image that does not fit moves after an underlined link",
         "<body><a href=x>aa bb</a><img src=20x10></body>", 50,
         "line 0,0 40,16 base 12\n"
         "  'aa' 0,0 16,16\n"
         "  ' ' 16,0 24,16\n"
         "  'bb' 24,0 40,16\n"
         "line 0,16 20,26 base 26\n"
         "  <img> 0,16 20,26\n"
         "box html 0,0 50,26 bg FFFFFFFF\n"
         "size 40,26\n"},
        {"br on an empty line advances by its line height", "<body><br>aa<br><br>bb</body>", 100,
         "line 0,16 16,32 base 28\n"
         "  'aa' 0,16 16,32\n"
         "line 0,48 16,64 base 60\n"
         "  'bb' 0,48 16,64\n"
         "box html 0,0 100,64 bg FFFFFFFF\n"
         "size 16,64\n"},
        {"an inline background split over two lines",
         "<body>aa <span style='background-color:#f00;border:1px solid #000;border-radius:2px'>bb "
         "cc</span></body>",
         60,
         "line 0,0 41,16 base 12\n"
         "  'aa' 0,0 16,16\n"
         "  'bb' 25,0 41,16\n"
         "line 0,16 16,32 base 28\n"
         "  'cc' 0,16 16,32\n"
         "box html 0,0 60,32 bg FFFFFFFF\n"
         "box span 24,-1 41,17 bg FFFF0000 border tbl radii r--r\n"
         "box span 0,15 17,33 bg FFFF0000 border trb radii -rr-\n"
         "size 41,32\n"},
        {"centring never shifts a wide line left", "<body style='text-align:center'>abcdefghij<br>aa</body>",
         40,
         "line 0,0 80,16 base 12\n"
         "  'abcdefghij' 0,0 80,16\n"
         "line 12,16 28,32 base 28\n"
         "  'aa' 12,16 28,32\n"
         "box html 0,0 40,32 bg FFFFFFFF\n"
         "size 80,32\n"},
        {"a list marker hangs left of the content", "<ul style='margin:0;padding-left:20px'><li>aa</li></ul>",
         100,
         "line 4,0 36,16 base 12\n"
         "  '\xE2\x80\xA2\xC2\xA0' 4,0 20,16\n"
         "  'aa' 20,0 36,16\n"
         "box html 0,0 100,16 bg FFFFFFFF\n"
         "size 36,16\n"},
        {"a marker goes into the nested block's first line",
         "<ul style='margin:0;padding-left:20px'><li><div>aa</div>bb</li><li> </li></ul>", 100,
         "line 4,0 36,16 base 12\n"
         "  '\xE2\x80\xA2\xC2\xA0' 4,0 20,16\n"
         "  'aa' 20,0 36,16\n"
         "line 20,16 36,32 base 28\n"
         "  'bb' 20,16 36,32\n"
         "line 4,32 20,48 base 44\n"
         "  '\xE2\x80\xA2\xC2\xA0' 4,32 20,48\n"
         "box html 0,0 100,48 bg FFFFFFFF\n"
         "size 36,48\n"},
        {"paragraph margins collapse across whitespace", "<p>aa</p> <p>bb</p>", 100,
         "line 0,16 16,32 base 28\n"
         "  'aa' 0,16 16,32\n"
         "line 0,48 16,64 base 60\n"
         "  'bb' 0,48 16,64\n"
         "box html 0,0 100,80 bg FFFFFFFF\n"
         "size 16,80\n"},
        {"an image with only a width keeps its natural height",
         "<body><img src=30x20 style='width:50px'></body>", 100,
         "line 0,0 50,20 base 20\n"
         "  <img> 0,0 50,20\n"
         "box html 0,0 100,20 bg FFFFFFFF\n"
         "size 50,20\n"},
        {"display none hides its text", "<body>aa<span style='display:none'>hidden</span> bb</body>", 100,
         "line 0,0 40,16 base 12\n"
         "  'aa' 0,0 16,16\n"
         "  'bb' 24,0 40,16\n"
         "box html 0,0 100,16 bg FFFFFFFF\n"
         "size 40,16\n"},
        {"a fixed-width block reports its wider children",
         "<div style='width:100px;background-color:#0f0'><div style='width:150px'>x</div></div>", 300,
         "line 0,0 8,16 base 12\n"
         "  'x' 0,0 8,16\n"
         "box html 0,0 300,16 bg FFFFFFFF\n"
         "box div 0,0 100,16 bg FF00FF00\n"
         "size 150,16\n"},
        {"an inline block sits on its last baseline",
         "<body>aa <span style='display:inline-block;background-color:#00f'>b<br>c</span> dd</body>", 200,
         "line 0,0 56,32 base 28\n"
         "  'aa' 0,16 16,32\n"
         "  'b' 24,0 32,16\n"
         "  'c' 24,16 32,32\n"
         "  'dd' 40,16 56,32\n"
         "box html 0,0 200,32 bg FFFFFFFF\n"
         "box span 24,0 32,32 bg FF0000FF\n"
         "size 56,32\n"},
        {"relative position raises the runs",
         "<body>aa <span style='position:relative;top:3px;left:2px;background-color:#f00'>bb</span></body>",
         200,
         "line 0,0 42,19 base 12\n"
         "  'aa' 0,0 16,16\n"
         "  'bb' 26,3 42,19\n"
         "box html 0,0 200,19 bg FFFFFFFF\n"
         "box span 26,3 42,19 bg FFFF0000\n"
         "size 40,19\n"},
        // The background stays on "cc" when the word before it wraps along.
        {"an inline box that begins after the break moves with its content",
         "<body>aa bb<span style='background-color:#f00'>cc</span></body>", 40,
         "line 0,0 16,16 base 12\n"
         "  'aa' 0,0 16,16\n"
         "line 0,16 32,32 base 28\n"
         "  'bb' 0,16 16,32\n"
         "  'cc' 16,16 32,32\n"
         "box html 0,0 40,32 bg FFFFFFFF\n"
         "box span 16,16 32,32 bg FFFF0000\n"
         "size 40,32\n"},
        {"a line that held only a space before an image is not kept empty",
         "<body><span style='background-color:#f00;padding:0 2px'> <img src=70x10></span></body>", 50,
         "line 0,0 70,10 base 10\n"
         "  <img> 0,0 70,10\n"
         "box html 0,0 50,10 bg FFFFFFFF\n"
         "box span 0,-2 72,14 bg FFFF0000\n"
         "size 72,10\n"},
        {"whitespace after a list marker collapses",
         "<ul style='margin:0;padding-left:20px'><li>\n  aa</li></ul>", 100,
         "line 4,0 36,16 base 12\n"
         "  '\xE2\x80\xA2\xC2\xA0' 4,0 20,16\n"
         "  'aa' 20,0 36,16\n"
         "box html 0,0 100,16 bg FFFFFFFF\n"
         "size 36,16\n"},
    };
    for (const golden_case& c : cases) {
        // The cases share one check, so without the trace a failure would not tell which document
        // it came from. The trace ends with each pass of the loop.
        SCOPED_TRACE(c.name);
        // The dump is compared as a whole, character by character. A change to the dump format or
        // to the metrics of the test face therefore breaks many cases at once, while a change to
        // one layout rule should touch just the cases that depend on it. A mismatch does not stop
        // the loop, so one run shows how many cases are affected.
        EXPECT_EQ(laid_out(c.html, c.width), c.dump);
    }
}

} // namespace
} // namespace zarirevu
