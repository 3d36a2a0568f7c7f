// The release-notes snippet of the pixel tests.
#include "ui/widgets/html/html_control_golden.h"

// Builds the whole document in memory. The picture is embedded as a data: URL, so drawing it needs
// no file.
std::string release_notes_document() {
    // A 16 x 12 picture: a blue sky over a green field with a yellow sun.
    const std::string picture = test_support::png_of(16, 12, [](unsigned x, unsigned y) -> std::uint32_t {
        // For x below 11 the unsigned difference wraps, but its square is still right: x = 9 gives
        // 4. The sun is a disc of radius 2 around (11, 3).
        if ((x - 11) * (x - 11) + (y - 3) * (y - 3) <= 4)
            return 0xFFF0C020u;
        return y < 8 ? 0xFF5090E0u : 0xFF40A040u;
    });
    // Margins, padding and the size of the missing image are written out, so the layout does not
    // rest on default styles or on a picture's own size.
    return "<html><body style='margin:8px;font-family:\"DejaVu Sans\";font-size:13px'>"
           "<h2 style='margin:0 0 6px'>Corvane 4.2</h2>"
           "<p style='margin:0 0 6px'>This release makes <b>history faster</b> and adds "
           "<a href='https://example.com/notes'>full notes</a>.</p>"
           "<h3 style='margin:0 0 4px'>Changes</h3>"
           "<ul style='margin:0 0 6px;padding-left:24px'><li>Blame follows renames</li>"
           "<li>Blame can be run as <code style='font-family:\"DejaVu Sans "
           "Mono\";background-color:#f3e2c4;border-radius:3px;padding:0 2px'>"
           "git log --follow --stat</code> too</li></ul>"
           "<p style='margin:0'><img src='" +
           data_url("image/png", picture) +
           "'> a picture, <img src='missing.png' style='width:20px;height:18px'> a missing one</p>"
           "</body></html>";
}
