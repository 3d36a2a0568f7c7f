// Hostile documents painted through the HTML control: deep nesting, huge and negative lengths,
// unbreakable text, broken markup and control bytes.
#include "ui/widgets/html/html_control_support.h"
#include "ui/widgets/html/html_paint_exercise.h"

#include <string>

namespace {

// Builds extreme documents and expects painting each one to report nothing. Nesting repeats the
// opening tag, adds a single x, then repeats the closing tag, so "<b>" at depth 2 gives
// <b><b>x</b></b>.
std::string nested(const std::string& open, const std::string& close, int depth) {
    std::string html;
    for (int i = 0; i < depth; ++i)
        html += open;
    html += "x";
    for (int i = 0; i < depth; ++i)
        html += close;
    return html;
}

TEST_F(html_control_test, hostile_documents_paint_numbers_only) {
    // The case with control bytes passes its length, 17, because a string built from the bare
    // literal would end at the zero byte after <p>.
    const std::string cases[] = {
        nested("<span style='display:inline-block;padding:1px;background-color:red'>", "</span>", 600),
        nested("<ul><li>", "</li></ul>", 600),
        nested("<b style='position:relative;top:1px;border:1px solid'>", "</b>", 600),
        "<p style='padding:1e30px;margin:-1e30px;width:1e38px'>huge</p>",
        "<p style='white-space:nowrap'>" + std::string(5000, 'w') + " <img src=x></p>",
        "<img style='width:-5px;height:1e40px'><br><br><wbr><wbr>",
        std::string("<p>\0\x01\x7f\xff\xfe text</p>", 17),
        "<table><tr><td>unclosed <a href='velv:x'>link <i>and <code>code",
    };
    for (const std::string& html : cases) {
        // Only the first 80 bytes go into the trace, as the nested cases run to many thousands.
        SCOPED_TRACE(html.substr(0, 80));
        EXPECT_EQ(paint_html(substring(html)), "");
    }
}

} // namespace
