// Fonts whose metrics a test scripts by face name and option bits, from a factory that keeps one
// font per (face, size, bits) and counts what it made.
#pragma once

#include "render/text/unicode_font.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>

struct font_script {
    float advance = 7;
    // Advance of 'm' (bold and italic variants are scripted through this).
    float m_advance = 7;
    float char_width = 7;
    float line_height = 16;
    bool monospace = true;
};

class scripted_font : public UnicodeFont {
public:
    explicit scripted_font(const font_script& script) : UnicodeFont(script.line_height), script_(script) {}
    float char_width() override { return script_.char_width; }
    bool is_monospace() override { return script_.monospace; }
    float ascent() override { return script_.line_height * 0.75f; }
    float descent() override { return script_.line_height * 0.25f; }
    float text_width(u32_range text) override { return float(text.size()) * script_.advance; }
    rect glyph_bounds(std::uint32_t) override { return {0, 0, script_.advance, script_.line_height}; }
    void draw(Canvas&, vec2, u32_range, const text_run_style&) override {}
    float advance(std::uint32_t code_point) override {
        ++measured;
        return code_point == 'm' ? script_.m_advance : script_.advance;
    }
    int measured = 0;

private:
    font_script script_;
};

class scripted_font_factory : public FontFactory {
public:
    // Decides each new font's metrics from its face and option bits; defaults when unset.
    std::function<font_script(const std::string& face, std::uint32_t bits)> script;

    UnicodeFont* get_font(const std::string& name, float size, factory_font_options options) override {
        auto& slot = fonts_[{name, size, options}];
        if (!slot) {
            slot = std::make_unique<scripted_font>(script ? script(name, options) : font_script{});
            ++made;
        }
        return slot.get();
    }
    UnicodeFont* find(const std::string& name, float size, factory_font_options options) {
        auto it = fonts_.find({name, size, options});
        return it == fonts_.end() ? nullptr : it->second.get();
    }
    int made = 0;

private:
    std::map<std::tuple<std::string, float, std::uint32_t>, std::unique_ptr<scripted_font>> fonts_;
};
