// What a document needs from its host: fonts and image sizes. The host implements both.
#pragma once

#include "core/memory/ref_counted.h"
#include "core/text/substring.h"

#include <cstdint>
#include <memory>

namespace zarirevu {

// Style bits of a face request.
constexpr std::int32_t font_style_bold = 1;
constexpr std::int32_t font_style_italic = 2;

class font_face {
public:
    virtual ~font_face();
    virtual double ascent() = 0;
    virtual double descent() = 0;
    virtual double width(substring text) = 0;
};

class font_factory;

// Gives a face back to the factory that made it.
struct font_face_deleter {
    font_factory* factory = nullptr;
    void operator()(font_face* face) const;
};

// A face owned by its holder; destroying the pointer returns the face to its factory.
using font_face_ptr = std::unique_ptr<font_face, font_face_deleter>;

class font_factory {
public:
    virtual ~font_factory();
    virtual bool font_exists(substring family) = 0;
    // size in document pixels; style: font_style_* bits. Null when no face could be made.
    virtual font_face_ptr create_face(substring family, float size, std::int32_t style) = 0;

protected:
    // Wraps a face this factory made so that it comes back to destroy_face.
    font_face_ptr own(font_face* face) { return font_face_ptr(face, font_face_deleter{this}); }

private:
    friend struct font_face_deleter;
    virtual void destroy_face(font_face* face) = 0;
};

struct image_extent {
    double width = 0;
    double height = 0;
};

class image_loader : public ref_counted {
public:
    virtual image_extent image_size(substring source) = 0;

protected:
    ~image_loader() override;
};

} // namespace zarirevu
