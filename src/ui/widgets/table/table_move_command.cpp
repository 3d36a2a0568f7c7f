// Moving a table's selection by lines, pages or sideways.
#include "ui/widgets/table/table_move_command.h"

#include <cmath>
#include <optional>
#include <string>

#include "core/json/json_value.h"
#include "ui/widgets/scroll/scroll_target.h"
#include "ui/widgets/table/table_control.h"

namespace {

const value* member(const value& args, const char* key) {
    if (!args.is_object())
        return nullptr;
    const auto found = args.members().find(key);
    return found == args.members().end() ? nullptr : &found->second;
}

std::optional<bool> bool_member(const value& args, const char* key) {
    const value* v = member(args, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->boolean_value();
}

enum class move_unit { lines, pages, sideways_characters, sideways_words, other };

struct move_request {
    move_unit unit;
    bool forward;
};

// None when "by" or "forward" is missing.
std::optional<move_request> read_request(const value& args) {
    const value* by = member(args, "by");
    const std::optional<bool> forward = bool_member(args, "forward");
    if (!by || !by->is_string() || !forward)
        return std::nullopt;
    const std::string& unit = by->string_value();
    if (unit == "lines")
        return move_request{move_unit::lines, *forward};
    if (unit == "pages")
        return move_request{move_unit::pages, *forward};
    if (unit == "characters")
        return move_request{move_unit::sideways_characters, *forward};
    if (unit == "subwords" || unit == "subword_ends")
        return move_request{move_unit::sideways_words, *forward};
    return move_request{move_unit::other, *forward};
}

} // namespace

void table_move_command::run(const value& args) {
    const std::optional<move_request> request = read_request(args);
    if (!request)
        return;
    table_data_source& source = table_.data_source();
    switch (request->unit) {
    case move_unit::lines:
        source.move_selection(request->forward ? 1 : -1, bool_member(args, "extend").value_or(false), true);
        return;
    case move_unit::pages:
        move_pages(request->forward);
        return;
    case move_unit::sideways_characters:
    case move_unit::sideways_words: {
        const bool by_words = request->unit == move_unit::sideways_words;
        if (request->forward)
            source.move_right(by_words);
        else
            source.move_left(by_words);
        return;
    }
    case move_unit::other:
        return;
    }
}

void table_move_command::move_pages(bool forward) {
    const double row_height = table_.row_height();
    // Before the rows are measured, and in an empty table, there is no page to move by.
    if (row_height <= 0)
        return;
    const rect& viewport = table_.viewport();
    const auto rows = static_cast<int32_t>(std::trunc((viewport.y1 - viewport.y0) / row_height));
    if (rows <= 0)
        return;
    const int32_t page = forward ? rows : -rows;
    int32_t delta = page;
    // After the wheel or the scroll bar took the view away from the selection, a page is counted
    // from the rows in view, so that the selection lands among the rows the scroll brings in
    // rather than a page away from where it was, out of sight.
    const int32_t cursor = table_.data_source().selection_cursor();
    const auto top = static_cast<int32_t>(std::floor(viewport.y0 / row_height));
    const auto bottom = static_cast<int32_t>(std::ceil(viewport.y1 / row_height));
    if (cursor >= 0 && (cursor < top || cursor >= bottom))
        delta = top - cursor + page;
    table_.data_source().move_selection(delta, false, false);
    if (scroller* host = table_.scroll_host())
        host->scroll_by({0, page * row_height}, true, true);
}

bool table_move_command::is_enabled(const value& args) const {
    const std::optional<move_request> request = read_request(args);
    if (!request)
        return false;
    switch (request->unit) {
    case move_unit::lines:
        return table_.can_move_lines(request->forward);
    case move_unit::pages:
        return table_.can_move_pages(request->forward);
    case move_unit::sideways_characters:
    case move_unit::sideways_words:
        return table_.can_move_sideways(request->forward);
    case move_unit::other:
        return false;
    }
    return false;
}
