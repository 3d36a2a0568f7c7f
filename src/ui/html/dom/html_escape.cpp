// Escaping plain text for HTML.
#include "ui/html/dom/html_escape.h"

// Copies the text in one pass, so the "&" of an entity just written is never escaped again; empty
// text stays empty.
std::string html_escape(substring text) {
    std::string out;
    out.reserve(text.length());
    for (const char c : text.view()) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}
