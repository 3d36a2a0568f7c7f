// Laying out small documents for the layout tests: a fixed-advance face, a document styled with the
// built-in sheet, and a text dump of lines, runs and boxes.
#pragma once

#include "ui/html/dom/document.h"
#include "ui/html/layout/layout_result.h"

#include <memory>
#include <string>

namespace zarirevu {

// Every code point advances size / 2; ascent is 3/4 of the size and descent 1/4.
class fixed_face : public font_face {
public:
    explicit fixed_face(float size) : size_(size) {}
    double ascent() override { return size_ * 0.75; }
    double descent() override { return size_ * 0.25; }
    double width(substring text) override;

private:
    double size_;
};

// Natural image sizes: "w x h" read from sources of the form "WxH", 0 x 0 otherwise.
class sized_images : public image_loader {
public:
    image_extent image_size(substring source) override;
};

class fixed_face_factory : public font_factory {
public:
    bool font_exists(substring) override { return true; }
    font_face_ptr create_face(substring, float size, std::int32_t) override {
        return own(new fixed_face(size));
    }

private:
    void destroy_face(font_face* face) override { delete face; }
};

// A parsed and styled document, its source kept alive beside it. The host state has a 16 px font
// and a line height of 1em; host_css comes between the built-in sheet and the document's own.
class styled_document {
public:
    explicit styled_document(std::string html, const std::string& host_css = "");
    document& doc() { return *doc_; }

private:
    std::string source_;
    std::string host_css_;
    fixed_face_factory fonts_;
    SP<sized_images> images_;
    std::unique_ptr<document> doc_;
};

// One line per layout line ("line x0,y0 x1,y1 base b"), indented runs ("'text' x0,y0 x1,y1" or
// "<img> ..."), then one line per box ("box tag x0,y0 x1,y1" with its background and any border
// sides that are painted), then "size w,h". Numbers printed with up to two decimals.
std::string dump_layout(const layout_result& result);

} // namespace zarirevu
