// The HTML control tests' data: URLs and resource reader.
#include "ui/widgets/html/html_control_support.h"

#include "core/codec/base64.h"
#include "render/texture/texture_cache.h"

std::string data_url(const std::string& media_type, const std::string& bytes) {
    std::string encoded(base64_encoded_size(bytes.size()), '\0');
    base64_encode(bytes.data(), bytes.size(), encoded.data());
    return "data:" + media_type + ";base64," + encoded;
}

test_support::stepping_reader& resource_reader() {
    static test_support::stepping_reader* reader = [] {
        auto* r = new test_support::stepping_reader;
        r->file_of = [](const std::string& url) {
            const std::string prefix = "res://Packages/";
            if (url.rfind(prefix, 0) != 0)
                return url;
            return std::string(CORVANE_SOURCE_DIR) + "/res/" + url.substr(prefix.size());
        };
        return r;
    }();
    global_texture_cache().set_url_reader(reader->function());
    return *reader;
}

void load_broken_image() {
    test_support::stepping_reader& reader = resource_reader();
    const SP<html_control> asking(new html_control);
    asking->set_html("<img src='missing.png' style='width:20px;height:18px'>");
    asking->set_bounds({0, 0, 40, 40});
    test_support::recording_render_context context;
    asking->draw(context, {0, 0, 40, 40});
    reader.run();
}
