/*
 * Lays out, draws and runs a dialog box with wrapped text, an entry line when prompt() holds, and
 * a row of buttons. The constructor wraps the text, measures the buttons and fixes the size once;
 * draw, entry_top and button_rect then work from the same constants, so a change to the spacing
 * has to be made in all of them. preview_event takes the keys and typed text, handle_event the
 * clicks. Either reports through answer_ with a button's index, and Escape gives -1.
 */
#include "ui/window/dialog/dialog_box_control.h"

#include "core/text/unicode.h"
#include "platform/font/font_lookup.h"
#include "platform/font/font_measure.h"
#include "platform/px_event.h"
#include "render/px_render_context.h"

#include <algorithm>

namespace {

constexpr double margin = 16;
constexpr double min_width = 320;
// Also sets the first wrap of the text, at 560 less two margins, or 528.
constexpr double max_width = 560;
// Applied after the limits above, as a floor for boxes with an entry.
constexpr double prompt_width = 480;
constexpr double accent_width = 6;
constexpr double button_height = 28;
constexpr double button_min_width = 80;
constexpr double button_padding = 16;
constexpr double button_gap = 8;
constexpr double entry_height = 26;

// The box's colours (rgba8 words are A, B, G, R from the top byte down; argb_color words A, R, G, B).
struct box_colors {
    rgba8 background;
    rgba8 text;
    rgba8 note;
    rgba8 error_accent;
    rgba8 default_fill;
    // Fills the entry line as well as the buttons without focus.
    rgba8 plain_fill;
    rgba8 default_text;
    argb_color button_border;
    argb_color default_border;
};

// The default button's border has the same colour as its fill, written in the other byte order:
// 0xFFC06A1A as A, B, G, R is 0xFF1A6AC0 as A, R, G, B. Change the two together.
constexpr box_colors light_colors{
    .background = rgba8{0xFFF4F4F4u},
    .text = rgba8{0xFF1E1E1Eu},
    .note = rgba8{0xFF606060u},
    .error_accent = rgba8{0xFF2828D0u}, // red
    .default_fill = rgba8{0xFFC06A1Au}, // blue
    .plain_fill = rgba8{0xFFFFFFFFu},
    .default_text = rgba8{0xFFFFFFFFu},
    .button_border = argb_color{0xFF8A8A8Au},
    .default_border = argb_color{0xFF1A6AC0u},
};

// Beside a dark window the box is dark too, rather than a white sheet in front of it.
constexpr box_colors dark_colors{
    .background = rgba8{0xFF2C2723u},
    .text = rgba8{0xFFE2DDD9u},
    .note = rgba8{0xFFB2A8A0u},
    .error_accent = rgba8{0xFF616BEFu},
    .default_fill = rgba8{0xFFE07F3Fu},
    .plain_fill = rgba8{0xFF3C3530u},
    .default_text = rgba8{0xFFFFFFFFu},
    .button_border = argb_color{0xFF464D57u},
    .default_border = argb_color{0xFF3F7FE0u},
};

// The pieces of text between the separators (one more than there are separators).
std::vector<std::string> split(const std::string& text, char separator) {
    // Empty pieces are kept: two separators in a row give an empty piece between them, and an
    // empty text gives one empty piece. wrap relies on this to keep blank lines.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    pieces.push_back(text.substr(start));
    return pieces;
}

// The longest head of word (whole UTF-8 sequences, at least one) that fits in width; it ends after
// a slash when one lies inside it, so that a path breaks between its folders.
size_t fitting_head(const px_font& font, const std::string& word, double width) {
    // With room for seven letters, "usr/local/lib" fits up to "usr/loc". The last slash inside
    // that ends at 4, so the head is "usr/".
    size_t fits = 0;
    size_t after_slash = 0;
    for (size_t end = 0; end < word.size();) {
        size_t next = end + 1;
        // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so next steps over them and a
        // character is not cut in two.
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80)
            ++next;
        // The first sequence is accepted whatever its width. Without that the head could be empty,
        // and the loop in wrap would not get any shorter.
        if (fits > 0 && font_text_width(font, word.substr(0, next)) > width)
            break;
        fits = next;
        if (word[end] == '/')
            after_slash = next;
        end = next;
    }
    // The slash matters only if the word has to be broken; a word that fits whole is returned
    // whole.
    return after_slash > 0 && fits < word.size() ? after_slash : fits;
}

// Lines of at most width: breaks at line feeds and between words; a word wider than a line (a long
// path) is broken inside, after a slash where it can be.
std::vector<std::string> wrap(const px_font& font, const std::string& text, double width) {
    std::vector<std::string> lines;
    for (const std::string& paragraph : split(text, '\n')) {
        std::string line;
        for (std::string word : split(paragraph, ' ')) {
            // An empty piece from a double space joins as a bare space, so runs of spaces inside a
            // line survive, while those at the start of a line vanish.
            std::string joined = line.empty() ? word : line + " " + word;
            if (font_text_width(font, joined) <= width) {
                line = std::move(joined);
                continue;
            }
            if (!line.empty())
                lines.push_back(std::move(line));
            // Only reached when the word does not fit behind the current line. Full lines are cut
            // off its front until the rest fits.
            while (font_text_width(font, word) > width) {
                const size_t head = fitting_head(font, word, width);
                // A single character wider than the line cannot be broken, so it is left to stick
                // out; going on would push an empty remainder.
                if (head >= word.size())
                    break;
                lines.push_back(word.substr(0, head));
                word.erase(0, head);
            }
            // The rest of a broken word opens the next line, and the words after it may still join
            // it.
            line = std::move(word);
        }
        // Pushed even when empty, so a blank paragraph takes up one line and the result has at
        // least one.
        lines.push_back(std::move(line));
    }
    return lines;
}

void draw_frame(px_render_context& context, rect r, rgba8 fill, argb_color border_color) {
    float radii[4] = {3, 3, 3, 3};
    border_style border;
    for (int i = 0; i < 4; ++i) {
        border.widths[i] = 1;
        border.colors[i] = border_color;
    }
    context.draw_rounded_rect(&r, fill, radii, &border);
}

rect_style fill(rgba8 color) {
    rect_style style;
    style.color = color;
    return style;
}

bool is_enter(int32_t key) {
    return key == px_key_enter || key == px_key_keypad_enter;
}

} // namespace

// Members are initialized in the order of their declaration, and line_height_ reads *font_, so
// font_ has to be declared before it.
dialog_box_control::dialog_box_control(px_dialog_box& box, std::function<void(int)> answer, bool dark)
    : box_(box), answer_(std::move(answer)), dark_(dark),
      font_(px_get_font("system", 13, font_option::directwrite)),
      line_height_(std::max(16.0, static_cast<double>(font_line_height(*font_)))),
      focused_(box.default_button) {
    double row = 0;
    for (const std::string& caption : box_.buttons) {
        // A caption 60 wide gives 60 + 32 = 92; one 30 wide gives only 62 and is raised to 80.
        const double w = std::max(button_min_width, font_text_width(*font_, caption) + 2 * button_padding);
        button_widths_.push_back(w);
        // The row is still 0 at the first button, so the gap is added only between buttons: two of
        // 80 make 168.
        row += w + (row > 0 ? button_gap : 0);
    }
    double widest = 0;
    for (const std::string& line : wrap(*font_, box_.text, max_width - 2 * margin))
        widest = std::max(widest, static_cast<double>(font_text_width(*font_, line)));
    // A widest line of 400 over a button row of 168 gives 400 + 32 + 6 = 438, which lies within
    // the limits.
    double width = std::clamp(std::max(widest, row) + 2 * margin + accent_width, min_width, max_width);
    if (prompt())
        width = std::max(width, prompt_width);
    // Wrapped a second time because the final text width can be smaller than the first: at the
    // maximum of 560 it is 522, not 528.
    lines_ = wrap(*font_, box_.text, width - 2 * margin - accent_width);
    double height = margin + line_height_ * static_cast<double>(lines_.size());
    // The parts are the gap, the entry, a smaller gap and the note's line. That line is reserved
    // even while the note is empty, so the size does not depend on it.
    if (prompt())
        height += 8 + entry_height + 4 + line_height_;
    // Three text lines of 16 without an entry make 16 + 48 + 16 + 28 + 16 = 124; an entry adds 8 +
    // 26 + 4 + 16 = 54.
    height += margin + button_height + margin;
    size_ = {width, height};
}

double dialog_box_control::entry_top() const {
    // The 8 is the same gap that the constructor adds to the height above the entry.
    return margin + line_height_ * static_cast<double>(lines_.size()) + 8;
}

void dialog_box_control::move_focus(int step) {
    const int count = static_cast<int>(box_.buttons.size());
    if (count == 0)
        return;
    // The remainder of a negative number is negative in C++, hence the second step: from button 0
    // of 3, a step of -1 gives -1, then 2.
    focused_ = ((focused_ + step) % count + count) % count;
    invalidate();
}

rect dialog_box_control::button_rect(size_t i) const {
    // The row is placed from the right edge, the last button outermost. In a box 400 wide with
    // buttons of 80 and 100, the second spans 284 to 384 and the first 196 to 276.
    double right = width() - margin;
    for (size_t j = box_.buttons.size(); j-- > i + 1;)
        right -= button_widths_[j] + button_gap;
    const double bottom = height() - margin;
    return {right - button_widths_[i], bottom - button_height, right, bottom};
}

void dialog_box_control::draw(px_render_context& context, rect) {
    painted_ = true;
    const box_colors& colors = dark_ ? dark_colors : light_colors;
    rect all = local_rect();
    context.draw_rect(&all, fill(colors.background));
    // The stripe's width is left free even when no stripe is drawn, so the text starts at the same
    // place in every kind of box and matches the width it was wrapped to.
    const double left = margin + accent_width;
    if (box_.kind == px_dialog_kind::error) {
        rect accent{0, 0, accent_width, height()};
        context.draw_rect(&accent, fill(colors.error_accent));
    }
    double y = margin;
    for (const std::string& line : lines_) {
        context.draw_text(font_, {left, y}, colors.text, substring(line), false);
        y += line_height_;
    }
    if (prompt()) {
        const double top = entry_top();
        draw_frame(context, {left, top, width() - margin, top + entry_height}, colors.plain_fill,
                   colors.button_border);
        const double text_top = top + (entry_height - line_height_) / 2;
        context.draw_text(font_, {left + 6, text_top}, colors.text, substring(box_.path), false);
        // The caret stays at the end: the entry only appends and deletes backwards.
        const double caret_x = left + 6 + font_text_width(*font_, box_.path) + 1;
        rect caret{caret_x, text_top, caret_x + 1, text_top + line_height_};
        context.draw_rect(&caret, fill(colors.text));
        if (!box_.note.empty())
            context.draw_text(font_, {left, top + entry_height + 4}, colors.note, substring(box_.note),
                              false);
    }
    for (size_t i = 0; i < box_.buttons.size(); ++i) {
        // handle_event asks the same function, so a click lands on the button as drawn.
        const rect r = button_rect(i);
        // The focused button is the one Enter presses.
        const bool is_default = static_cast<int>(i) == focused_;
        draw_frame(context, r, is_default ? colors.default_fill : colors.plain_fill,
                   is_default ? colors.default_border : colors.button_border);
        const double text_width = font_text_width(*font_, box_.buttons[i]);
        const vec2 origin{(r.x0 + r.x1 - text_width) / 2, r.y0 + (button_height - line_height_) / 2};
        context.draw_text(font_, origin, is_default ? colors.default_text : colors.text,
                          substring(box_.buttons[i]), false);
    }
}

bool dialog_box_control::preview_event(const px_event_t& event) {
    if (event.kind == px_event_key && event.key.down) {
        const int32_t key = event.key.key_code;
        // With an entry, Space has to reach the text as a character, so it presses a button only
        // without one.
        if (is_enter(key) || (key == px_key_space && !prompt())) {
            answer_(focused_);
            return true;
        }
        if (key == px_key_tab) {
            move_focus((event.key.modifiers & px_mod_shift) ? -1 : 1);
            return true;
        }
        // With an entry the arrows are not taken, and Tab alone moves between the buttons.
        if (!prompt() && (key == px_key_left || key == px_key_right)) {
            move_focus(key == px_key_left ? -1 : 1);
            return true;
        }
        if (event.key.key_code == px_key_escape) {
            answer_(-1);
            return true;
        }
        // The test for an empty path also keeps size() - 1 below from wrapping around.
        if (prompt() && event.key.key_code == px_key_backspace && !box_.path.empty()) {
            // Back over one whole UTF-8 sequence.
            size_t end = box_.path.size() - 1;
            // For "aé", the bytes 61 C3 A9, end starts at A9, steps back to C3, and the resize
            // leaves "a".
            while (end > 0 && (static_cast<unsigned char>(box_.path[end]) & 0xC0) == 0x80)
                --end;
            box_.path.resize(end);
            invalidate();
            return true;
        }
        // Other keys are left alone here; their text arrives as a separate character event,
        // handled below.
        return false;
    }
    // Control characters and 0x7F are kept out, so an Enter, Tab or Backspace that also arrives as
    // a character does not end up in the path.
    if (event.kind == px_event_char && prompt() && event.character.code_point >= 0x20 &&
        event.character.code_point != 0x7F) {
        char bytes[4];
        const size_t count = utf8_encode_checked(event.character.code_point, bytes);
        box_.path.append(bytes, count);
        invalidate();
        return true;
    }
    return false;
}

bool dialog_box_control::handle_event(const px_event_t& event) {
    // Exactly one click is asked for, so neither a release, with a count of 0, nor the second
    // press of a double click answers again.
    if (event.kind != px_event_mouse_button || event.button.button != px_button_left ||
        event.button.click_count != 1)
        return false;
    for (size_t i = 0; i < box_.buttons.size(); ++i) {
        const rect r = button_rect(i);
        const vec2 p = event.button.position;
        // The right and bottom edges are outside the button, and a press in the gap between two
        // buttons hits neither.
        if (p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1) {
            answer_(static_cast<int>(i));
            return true;
        }
    }
    return false;
}
