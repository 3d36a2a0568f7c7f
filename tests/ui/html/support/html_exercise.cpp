// The checks shared by the fuzz target and the seeded random test.
#include "ui/html/support/html_exercise.h"

#include "tools/support/log_capture.h"
#include "ui/html/dom/document.h"
#include "ui/html/dom/html_atoms.h"
#include "ui/html/layout/layout.h"
#include "ui/html/parse/html_tree_builder.h"
#include "ui/html/style/cascade.h"
#include "ui/html/support/dom_dump.h"

#include <cmath>
#include <string>

namespace zarirevu {

namespace {

struct null_face : font_face {
    double ascent() override { return 1; }
    double descent() override { return 1; }
    double width(substring text) override { return double(text.size()); }
};

struct null_factory : font_factory {
    bool font_exists(substring) override { return true; }
    font_face_ptr create_face(substring, float, std::int32_t) override { return own(new null_face); }
    void destroy_face(font_face* face) override { delete face; }
};

// Input bytes a log line shows: each escape (\n, \t, \xNN) is one byte, "…" none.
std::string check_line(const std::string& line) {
    const std::string prefix = "Parse Error: ";
    const std::size_t code = line.rfind(" code: ");
    if (line.compare(0, prefix.size(), prefix) != 0 || code == std::string::npos)
        return "malformed log line: " + line;
    std::size_t bytes = 0;
    for (std::size_t i = prefix.size(); i < code; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < code && static_cast<unsigned char>(line[i + 1]) < 0xA0))
            return "control character in a log line";
        if (line.compare(i, 3, "\xE2\x80\xA6") == 0 && i + 3 == code) {
            i += 2;
            continue;
        }
        if (c == '\\' && i + 1 < code && (line[i + 1] == 'n' || line[i + 1] == 't'))
            ++i;
        else if (c == '\\' && i + 1 < code && line[i + 1] == 'x')
            i += 3;
        ++bytes;
    }
    if (bytes > 80)
        return "log line shows " + std::to_string(bytes) + " input bytes";
    return "";
}

// Lays the document out at a few widths and asks the hit tests about a few points: nothing may come
// out as not a number, and every run and box must say what it belongs to.
std::string check_layouts(document& doc) {
    for (const double width : {1e9, 300.0, 37.0, 1.0, 0.0}) {
        const layout_result result = layout_document(doc, width);
        if (std::isnan(result.size.x) || std::isnan(result.size.y))
            return "layout size is not a number at width " + std::to_string(width);
        for (const layout_line& line : result.lines) {
            if (std::isnan(line.bounds.x0) || std::isnan(line.bounds.y0) || std::isnan(line.baseline))
                return "line bounds are not numbers at width " + std::to_string(width);
            for (const layout_run& run : line.runs)
                if (!run.style || !run.node)
                    return "a run without a style or node";
        }
        for (const paint_box& box : result.boxes)
            if (!box.element)
                return "a paint box without an element";
        for (const document_point point :
             {document_point{0, 0}, document_point{5, 5}, document_point{width / 2, result.size.y / 2},
              document_point{-1, 1e6}}) {
            node_at_point(result, point);
            line_span_at(result, point);
        }
    }
    return "";
}

} // namespace

std::string exercise_html(substring input) {
    test_support::log_capture capture;
    null_factory fonts;
    std::string failure;
    {
        document doc(&fonts, nullptr);
        doc.load_html(input);
        if (!doc.root() || doc.root()->tag != predefined_atoms().html)
            return "no html root";
        if (tree_depth(doc) > html_tree_builder::max_depth)
            failure = "tree deeper than the cap";
        doc.apply_styles(substring(builtin_style_sheet), substring("p {--a: red; color: var(--a)}"),
                         style_state{});
        if (failure.empty())
            failure = check_layouts(doc);
    }
    for (const std::string& line : capture.lines()) {
        if (!failure.empty())
            break;
        failure = check_line(line);
    }
    return failure;
}

} // namespace zarirevu
