#include "platform/window/input_method.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/text/unicode.h"
#include "platform/px_input.h"
#include "platform/px_input_client.h"
#include "platform/px_platform.h"
#include "platform/px_window.h"
#include "platform/px_window_event_handler.h"
#include "platform/registry/window_registry.h"
#include "platform/state/platform_state.h"
#include "platform/state/window_record.h"

namespace {

// Which composition string px_ime_composition_string asks for.
constexpr uint32_t composition_text_flag = 0x8;
constexpr uint32_t result_text_flag = 0x800;

px_input_client* focused_client(px_window_t* window) {
    return window->handler ? window->handler->input_client() : nullptr;
}

// A client that no longer holds the focus is forgotten without being called: it may be gone.
void forget_stale_client(px_window_t* window) {
    composition_state& c = window->composition;
    if (c.client && focused_client(window) != c.client) {
        c.client = nullptr;
        c.ranges.clear();
        c.started = false;
        c.restarting = false;
    }
}

void drop_client(composition_state& c) {
    c.client = nullptr;
    c.ranges.clear();
    c.started = false;
    c.restarting = false;
    c.text.clear();
}

// Ends the client's composition (reverting what was not committed) and forgets the client.
void end_composition(px_window_t* window) {
    composition_state& c = window->composition;
    if (c.client && c.started) {
        c.in_update = true;
        c.client->cancel_composition();
        c.in_update = false;
    }
    drop_client(c);
}

// Takes the focused client and begins a composition in its selection; false when there is none.
bool take_client(px_window_t* window) {
    composition_state& c = window->composition;
    c.client = focused_client(window);
    c.restarting = false;
    if (!c.client)
        return false;
    c.ranges = c.client->selected_ranges();
    if (c.ranges.empty()) {
        c.client = nullptr;
        return false;
    }
    c.started = true;
    c.client->begin_composition();
    return true;
}

// The input method's candidates go under the composition's start (the last range's).
void place_candidates_at_composition(px_window_t* window, int32_t caret) {
    composition_state& c = window->composition;
    if (!c.client || c.ranges.empty())
        return;
    const int64_t position = c.ranges.back().begin + std::max(caret, 0);
    const vec2 point = c.client->point_for_position(position);
    const double scale = px_client_scale(window);
    const int x = int(std::lround(point.x * scale));
    const int y = int(std::lround(point.y * scale));
    const int height = int(c.client->line_height() * scale);
    px_state.backend->place_candidates(window, {x, y, x + 1, y + height});
}

void cancel_from_outside(px_window_t* window) {
    composition_state& c = window->composition;
    if (!c.client || !c.started || c.in_update)
        return;
    // Ended here first: what the input method reports while it drops the composition finds no
    // client.
    end_composition(window);
    px_state.backend->reset_input_context(window);
}

bool composition_string(px_window_t* window, uint32_t flags, uint32_t which, std::u16string& out) {
    const composition_state& c = window->composition;
    const std::u32string* text = nullptr;
    if (which & flags & composition_text_flag)
        text = &c.text;
    else if (which & flags & result_text_flag)
        text = &c.result;
    if (!text || text->empty())
        return false;
    out.clear();
    for (char32_t ch : *text) {
        if (ch >= 0x10000) {
            out += char16_t(0xD800 + ((ch - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            out += char16_t(ch);
        }
    }
    return true;
}

void place_candidates(px_window_t* window, pixel_rect caret) {
    // During a composition the candidates stay at the composition.
    if (!window->composition.client)
        px_state.backend->place_candidates(window, caret);
}

} // namespace

void ime_preedit_start(px_window_t* window) {
    forget_stale_client(window);
    if (window->composition.client)
        end_composition(window);
    if (!take_client(window))
        px_state.backend->reset_input_context(window);
}

void ime_preedit_draw(px_window_t* window, const std::u32string& text, int32_t caret) {
    forget_stale_client(window);
    composition_state& c = window->composition;
    // Without a client: what is left of a composition ended or committed here shows nothing.
    if (!c.client && (text.empty() || !take_client(window)))
        return;
    c.text = text;
    c.in_update = true;
    c.client->replace_ranges(text, c.ranges);
    const int64_t length = int64_t(text.size());
    std::vector<px_text_range> selection;
    selection.reserve(c.ranges.size());
    for (const px_text_range& r : c.ranges) {
        const int64_t s = std::min(r.begin, r.end);
        if (caret >= 0) {
            const int64_t at = s + std::min<int64_t>(caret, length);
            selection.push_back({at, at});
        } else {
            selection.push_back({s, s + length});
        }
    }
    c.client->set_selected_ranges(selection);
    c.in_update = false;
    place_candidates_at_composition(window, caret);
}

void ime_preedit_done(px_window_t* window, bool result_follows) {
    forget_stale_client(window);
    composition_state& c = window->composition;
    if (!c.client)
        return;
    if (result_follows) {
        c.restarting = true;
        return;
    }
    end_composition(window);
}

bool ime_result(px_window_t* window, const std::u32string& text) {
    forget_stale_client(window);
    composition_state& c = window->composition;
    if (!c.client)
        return false;
    c.result = text;
    c.in_update = true;
    if (!text.empty()) {
        c.client->replace_ranges(text, c.ranges);
        for (px_text_range& r : c.ranges)
            r.begin = r.end;
        c.client->set_selected_ranges(c.ranges);
        c.client->commit_composition();
    }
    c.in_update = false;
    // Whatever the input method composes next is a composition of its own, in the selection as it
    // is then: ranges kept from here would go stale as the caret moves.
    drop_client(c);
    return true;
}

void px_forget_input_client(px_input_client* client) {
    for (size_t i = 0; i < px_window_list.size(); ++i) {
        if (px_window_list[i]->composition.client == client)
            drop_client(px_window_list[i]->composition);
    }
}

void ime_install_hooks() {
    px_input_method_hooks hooks;
    hooks.cancel_composition = cancel_from_outside;
    hooks.place_candidates = place_candidates;
    hooks.composition_string = composition_string;
    px_set_input_method_hooks(hooks);
}
