// Typing into a buffer the way the text control's insert command does: one group per keystroke,
// closed with merging allowed, every caret of the selection fed from the last to the first.
#pragma once

#include "core/json/json_writer.h"
#include "core/text/inline_buffer.h"
#include "text/buffer/support/buffer_fixture.h"

#include <string>

inline std::string typing_command(const std::u32string& characters) {
    inline_buffer out;
    out.append("insert {\"characters\": ");
    write_json_string(utf32_to_utf8(u32_range(characters)), out);
    out.append("}");
    return out.str();
}

inline void type_into(TextBuffer& buffer, TextBufferSelection& selection, const std::u32string& characters) {
    for (char32_t c : characters) {
        const std::u32string one(1, c);
        buffer.begin_edit(typing_command(one));
        for (size_t i = selection.regions().size(); i-- > 0;) {
            text_region r = selection.regions()[i];
            if (r.a != r.b)
                buffer.eraseCharacters(r);
            buffer.insertCharacters(std::min(selection.regions()[i].a, selection.regions()[i].b),
                                    u32_range(one), true, true);
        }
        buffer.end_edit(nullptr, true, false);
    }
}

// A command that only moves the carets; like every caret move it ends merging.
inline void move_carets(TextBuffer& buffer, TextBufferSelection& selection,
                        const std::vector<int64_t>& carets) {
    buffer.begin_edit("move_to");
    region_set moved;
    for (int64_t c : carets)
        region_set_add(moved, text_region{c, c, -1.0});
    selection.regions() = moved;
    buffer.end_edit(nullptr, false, false);
}
