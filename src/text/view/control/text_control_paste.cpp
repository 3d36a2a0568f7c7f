// The paste receiver: where the clipboard's text goes and how it is shaped on the way.
#include "text/view/control/text_control_paste.h"

#include "core/text/line_endings.h"
#include "core/text/unicode.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_ops.h"
#include "text/buffer/view/auto_whitespace.h"
#include "text/buffer/view/text_buffer_view.h"
#include "text/buffer/view/typing_edits.h"
#include "text/buffer/view/view_lines.h"
#include "text/buffer/view/view_scrolling.h"
#include "text/syntax/discovery/syntax_finder.h"
#include "text/view/clipboard/clipboard_extra.h"
#include "text/view/control/apply_syntax.h"
#include "text/view/control/skyline_text_control.h"
#include "ui/controls/commands/command.h"
#include "ui/resources/settings/settings.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Takes a clipboard's text, with the private record kept beside it, into a text control as one
// edit. The request goes by address through the platform's callback to receive_paste, which
// normalises the text, splits it at line feeds and picks the way in: whole lines above the carets,
// one piece per region, or the same text at every region. The loops here walk the regions from
// last to first, so an insertion does not move the places still to be handled; this relies on the
// regions being in ascending order. An editor buffer that began empty also takes indentation
// settings and a syntax from what arrives.
struct paste_request {
    SP<skyline_text_control> control;
    int64_t position = -1;
    px_clipboard_t which = px_clipboard_t::system;
    bool indent = false;
    bool multi_line = true;
    paste_done done;
};

bool is_space_or_tab(char32_t c) {
    return c == U' ' || c == U'\t';
}

// Also true for empty text, which the callers rely on: a caret at the start of its line counts as
// having only white space before it.
bool all_blank(std::u32string_view text) {
    return std::all_of(text.begin(), text.end(), is_space_or_tab);
}

bool setting_true(const SP<settings>& values, const char* key) {
    bool on = false;
    return values && values->get_bool(key, on) && on;
}

// Gives one piece more than there are line feeds: "" yields one empty piece, and "a\n" yields "a"
// and an empty last piece.
std::vector<std::u32string> split_pieces(const std::u32string& text) {
    std::vector<std::u32string> pieces(1);
    for (char32_t c : text) {
        if (c == U'\n')
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

// The longest leading white space every piece with content starts with.
size_t common_indentation(const std::vector<std::u32string>& pieces) {
    // Tells the first piece with content, which sets common, from a later one that meets a common
    // prefix already shrunk to nothing.
    bool any = false;
    std::u32string_view common;
    for (const std::u32string& piece : pieces) {
        // Blank pieces are passed over, otherwise one empty line in the text would bring the
        // result down to zero.
        if (all_blank(piece))
            continue;
        const std::u32string_view lead(piece.data(), size_t(leading_whitespace(u32_range(piece)).size()));
        if (!any) {
            common = lead;
            any = true;
            continue;
        }
        // The match is by character, not by column: two tabs against a tab and two spaces share
        // only the one tab.
        size_t n = 0;
        while (n < common.size() && n < lead.size() && common[n] == lead[n])
            ++n;
        common = common.substr(0, n);
    }
    return common.size();
}

// The syntax the copy came from, taken by an empty, fileless editor view.
void adopt_source_syntax(TextBufferView& view, const std::string& syntax, bool is_widget) {
    TextBuffer& buffer = view.buffer();
    const bool has_file = buffer.source() && !buffer.source()->path().empty();
    if (buffer.size() != 0 || syntax.empty() || has_file || is_widget ||
        syntax == "Packages/Default/Commit Message.velvane-syntax" ||
        syntax == "Packages/Default/Plain Text with Links.velvane-syntax")
        return;
    if (const SP<settings>& values = view.attached_settings()) {
        values->set("syntax", value(syntax));
        values->notify_changed();
    }
}

// The result is the count of characters that went in; callers add it up for done and shift
// positions by it.
int64_t insert_at(TextBuffer& buffer, int64_t position, const std::u32string& text) {
    return buffer.insertCharacters(position, u32_range(text), false, true);
}

void erase_between(TextBuffer& buffer, int64_t from, int64_t to) {
    if (from >= to)
        return;
    text_region r = make_region(from, to);
    buffer.eraseCharacters(r);
}

// The pasted text re-indented to the place each region starts at.
int64_t paste_indented(TextBufferView& view, const region_set& targets, const std::u32string& text,
                       const std::vector<std::u32string>& pieces) {
    TextBuffer& buffer = view.buffer();
    const size_t common = common_indentation(pieces);
    int64_t total = 0;
    for (size_t i = targets.size(); i-- > 0;) {
        const text_region r = targets[i];
        const int64_t start = region_begin(r);
        // What stands between the line's start and the region is the indentation to give the other
        // pieces. If there is nothing there, the automatic indentation takes its place and the
        // first piece needs it too.
        std::u32string prior = buffer.substr(make_region(view_line_start(view, start), start));
        const bool from_line = !prior.empty();
        if (!from_line)
            prior = compute_auto_indent(view, start, false);
        std::u32string shaped;
        // With "  " before the caret and the pieces "    if" and "      x", common is 4: the first
        // goes in as "if", because its indentation is already in the line, and the second as "  "
        // plus "  x".
        if (all_blank(prior)) {
            for (size_t p = 0; p < pieces.size(); ++p) {
                const bool last = p + 1 == pieces.size();
                const std::u32string& piece = pieces[p];
                // An empty piece gets no indentation, so blank lines gain no trailing spaces. An
                // empty last piece adds nothing, since the piece before it has already written the
                // line feed.
                if (piece.empty()) {
                    if (last)
                        break;
                    shaped += U'\n';
                    continue;
                }
                if (p != 0 || !from_line)
                    shaped += prior;
                // A white space piece may be shorter than common, because common_indentation skips
                // it; without the limit substr would throw.
                shaped += piece.substr(std::min(common, piece.size()));
                if (!last)
                    shaped += U'\n';
            }
        } else {
            // With other text before the region on its line there is no indentation to copy, so
            // the text goes in as it came.
            shaped = text;
        }
        const int64_t n = insert_at(buffer, start, shaped);
        // The old content now lies n further on: for a region 10 to 14 and 3 inserted characters,
        // 13 to 17 is erased.
        erase_between(buffer, start + n, region_end(r) + n);
        total += n;
    }
    return total;
}

// Normal mode: a piece per region when they pair up, else the text at every region.
int64_t paste_normal(TextBufferView& view, const region_set& targets, const std::u32string& text,
                     const std::vector<std::u32string>& pieces, bool indent) {
    TextBuffer& buffer = view.buffer();
    // Three pieces and three regions pair up in order. A single piece with a single region is left
    // to the code below, where it can still be indented.
    if (pieces.size() == targets.size() && pieces.size() > 1) {
        int64_t total = 0;
        for (size_t i = targets.size(); i-- > 0;) {
            const text_region r = targets[i];
            erase_between(buffer, region_begin(r), region_end(r));
            total += insert_at(buffer, region_begin(r), pieces[i]);
        }
        show_regions(view, targets, show_flag::animate);
        return total;
    }
    if (!indent || text.empty())
        return insert_text_at_regions(view, targets, u32_range(text));
    const int64_t total = paste_indented(view, targets, text, pieces);
    show_regions(view, targets, show_flag::animate);
    return total;
}

// Lines mode: whole copied lines go above each region's line, one each when they pair up.
int64_t paste_lines(TextBufferView& view, const region_set& targets, const std::u32string& text,
                    std::vector<std::u32string> pieces) {
    TextBuffer& buffer = view.buffer();
    // Text that ends in a line feed leaves an empty last piece. Dropping it lets "a\nb\n" count as
    // two lines and pair with two carets.
    if (pieces.size() >= 2 && pieces.back().empty())
        pieces.pop_back();
    int64_t total = 0;
    for (size_t i = targets.size(); i-- > 0;) {
        const int64_t line = view_line_start(view, targets[i].b);
        // Splitting took the line feed off each piece, so a paired piece gets one back; the
        // unpaired text still has its own.
        total += pieces.size() == targets.size() ? insert_at(buffer, line, pieces[i] + U'\n')
                                                 : insert_at(buffer, line, text);
    }
    show_regions(view, targets, show_flag::animate);
    return total;
}

// What an empty editor buffer learns from its first paste: its indentation and its syntax.
void settle_empty_buffer(paste_request& request, const std::vector<std::u32string>& pieces) {
    skyline_text_control& control = *request.control;
    TextBufferView& view = control.view();
    const SP<settings>& values = view.attached_settings();
    if (request.which == px_clipboard_t::system && setting_true(values, "detect_indentation")) {
        if (command* detect = control.find_command("detect_indentation"))
            detect->run(value(), context_variable_map());
    }
    SyntaxFinder* finder = control.init_data().syntax_finder;
    // Leading empty lines are skipped, so the syntax is looked up by the first line that has
    // characters.
    const auto first = std::find_if(pieces.begin(), pieces.end(),
                                    [](const std::u32string& piece) { return !piece.empty(); });
    if (!finder || first == pieces.end())
        return;
    const std::string found = finder->find_by_first_line(first->data(), first->data() + first->size());
    std::string current;
    if (values)
        values->get_string("syntax", current);
    if (!found.empty() && found != current)
        apply_syntax(&control, found);
}

// Every path must reach end_edit, as the edit is opened before the text is looked at. done is
// called while the edit is still open.
void receive_paste(paste_request& request, const std::string& utf8, const std::string& extra_bytes) {
    std::u32string text = utf8_to_utf32(substring(utf8));
    const clipboard_extra extra = read_clipboard_extra(substring(extra_bytes));
    const SP<TextBufferView> view(&request.control->view());
    TextBuffer& buffer = view->buffer();
    // The regions are copied, so the loops work on a set of their own and not on the live
    // selection.
    const region_set targets = request.position < 0
                                   ? region_set_copy(view->selection()->regions())
                                   : region_set_from_region(make_region(request.position, request.position));
    buffer.begin_edit("");
    if (text.empty()) {
        if (request.done)
            request.done(0);
        buffer.end_edit(view.get(), true, false);
        return;
    }
    const bool is_widget = setting_true(view->attached_settings(), "is_widget");
    // Has to come before the insertion, because it acts only on a buffer that is still empty;
    // was_empty is read early for the same reason.
    adopt_source_syntax(*view, extra.syntax, is_widget);
    // Everything after this looks for line feeds alone, so other line endings have to be gone by
    // now.
    normalise_line_endings_in_string(text);
    const bool was_empty = buffer.size() == 0;

    bool lines = false;
    // Keeping the first line also rules out lines mode: "a\nb" goes in as "a" at the caret, even
    // if whole lines were copied.
    if (!request.multi_line) {
        const size_t lf = text.find(U'\n');
        if (lf != std::u32string::npos)
            text.resize(lf);
    } else {
        lines = extra.whole_lines && std::all_of(targets.regions.begin(), targets.regions.end(),
                                                 [](const text_region& r) { return r.a == r.b; });
    }
    // The recorded indentation goes before the first piece so that common_indentation counts it.
    // With four spaces recorded, "if\n        x" has a common indentation of 4 instead of 0, and x
    // stays four deeper than if.
    if (!lines && request.indent && targets.size() == 1) {
        const int64_t caret = targets[0].b;
        if (all_blank(buffer.substr(make_region(view_line_start(*view, caret), caret))))
            text = utf8_to_utf32(substring(extra.indentation)) + text;
    }
    const std::vector<std::u32string> pieces = split_pieces(text);
    const int64_t count = lines ? paste_lines(*view, targets, text, pieces)
                                : paste_normal(*view, targets, text, pieces, request.indent);
    if (was_empty && !is_widget)
        settle_empty_buffer(request, pieces);
    if (request.done)
        request.done(count);
    buffer.end_edit(view.get(), true, false);
}

void paste_arrived(void* user_data, const std::string& text, const std::string& extra) {
    receive_paste(*static_cast<paste_request*>(user_data), text, extra);
}

} // namespace

void paste_clipboard(skyline_text_control* control, int64_t position, px_clipboard_t which, bool indent,
                     bool multi_line, paste_done done) {
    // The request holds a reference to the control, which keeps it alive while commands and done
    // run during the paste.
    paste_request request{
        SP<skyline_text_control>(control), position, which, indent, multi_line, std::move(done)};
    // The request lives on this stack frame, so the callback has to run before the call returns
    // and nothing may keep the pointer.
    px_paste_from_clipboard(paste_arrived, &request, which, substring(clipboard_extra_format));
}
