// A view's state as a JSON object (its own settings, scroll position, zoom, selection and saved
// keyed regions), captured and applied again later, also across a reload of the text.
#include "core/codec/base64.h"
#include "core/codec/byte_stream.h"
#include "core/json/json_value.h"
#include "text/buffer/buffer/text_buffer.h"
#include "text/buffer/buffer/text_buffer_selection.h"
#include "text/buffer/regions/region_forms.h"
#include "text/buffer/selection/region_keys.h"
#include "text/buffer/view/text_buffer_view.h"
#include "ui/resources/settings/settings.h"

#include <string>
#include <vector>

namespace {

// More regions than this are written in the binary form, base64-encoded.
constexpr size_t array_region_limit = 100;

// The limit itself still takes the plain form: 100 regions go through region_set_to_value, 101
// become a base64 string. regions_from_value tells the two forms apart by the kind of the value
// alone, so no marker is stored.
value regions_to_value(const std::vector<text_region>& regions) {
    if (regions.size() <= array_region_limit)
        return region_set_to_value(regions);
    binary_output_stream stream;
    region_vector_write(stream, regions);
    // The string is made one character longer than the encoded size and cut back after encoding,
    // so the value ends with the last base64 character.
    std::string text(base64_encoded_size(stream.size()) + 1, '\0');
    base64_encode(stream.data(), stream.size(), text.data());
    text.resize(text.size() - 1);
    return value(std::move(text));
}

// Reads either form that regions_to_value writes. False for text that is not base64 and for a
// value that is neither a string nor an array.
bool regions_from_value(const value& v, region_set& out) {
    if (v.is_string()) {
        const std::string& text = v.string_value();
        std::vector<std::uint8_t> bytes(base64_decoded_size(text.size()));
        if (!base64_decode(text.data(), text.size(), bytes.data()))
            return false;
        const char* first = reinterpret_cast<const char*>(bytes.data());
        binary_input_stream stream(first, first + bytes.size());
        region_set_read(out, stream);
        return true;
    }
    return v.is_array() && region_set_from_value(out, v);
}

// The result points into object, so it may be used only while object lives unchanged. Null covers
// both a missing key and an object of another kind, which lets callers test once.
const value* member(const value& object, const char* key) {
    if (!object.is_object())
        return nullptr;
    auto found = object.members().find(key);
    return found == object.members().end() ? nullptr : &found->second;
}

// Takes both number kinds, so a position stored as 3 reads as well as one stored as 3.5. Null and
// other kinds give the fallback.
double number_or(const value* v, double fallback) {
    if (v && v->is_floating())
        return v->floating_value();
    if (v && v->is_integer())
        return double(v->integer_value());
    return fallback;
}

// Puts the saved selection and keyed regions back. It measures against the buffer's present size,
// so the text has to be loaded before it runs.
void restore_text_state(TextBufferView& view, const value& state) {
    TextBuffer& buffer = view.buffer();
    const value* force = member(state, "force_read_selection");
    const bool forced = force && force->is_boolean() && force->boolean_value();
    // A missing size reads as -1 and matches no buffer. A state saved at 500 characters is dropped
    // whole on a text of 480, unless force_read_selection is true, in which case the selection is
    // clamped below.
    const int64_t size = int64_t(number_or(member(state, "buffer_size"), -1));
    if (size != buffer.size() && !forced)
        return;

    region_set selection;
    if (const value* v = member(state, "selection"))
        region_set_from_value(selection, *v);
    region_set_clamp(selection, 0, buffer.size());
    // A missing or unreadable selection leaves no regions; a caret at the start takes its place,
    // so the view is not left without one.
    if (selection.regions.empty())
        selection.regions = {{0, 0, -1.0}};
    buffer.stop_merging();
    region_set& current = view.selection()->regions();
    // The counter belongs to the set being replaced, not to the copy. It is saved across the
    // assignment and raised by one, so the number moves on from its old value and shows that the
    // regions changed.
    const int32_t counter = current.counter;
    current = region_set_copy(selection);
    current.counter = counter + 1;

    const value* regions = member(state, "regions");
    if (!regions || !regions->is_object())
        return;
    for (const auto& [name, entry] : regions->members()) {
        if (!entry.is_object())
            continue;
        // Regions and flags are both checked before keyed_regions is indexed, so a bad entry is
        // skipped without creating or changing anything under its name.
        region_set read;
        const value* stored = member(entry, "regions");
        if (!stored || !regions_from_value(*stored, read))
            continue;
        const value* flags = member(entry, "flags");
        if (!flags || !flags->is_integer())
            continue;
        const value* scope = member(entry, "scope");
        const value* icon = member(entry, "icon");
        // Names found in the state are replaced; keyed regions under other names stay as they are.
        region_entry& target = view.selection()->keyed_regions()[region_key(substring(name))];
        const int32_t regions_counter = target.regions.counter;
        target.regions = std::move(read);
        target.regions.counter = regions_counter + 1;
        target.scope = scope && scope->is_string() ? region_key(substring(scope->string_value())) : nullptr;
        target.icon = icon && icon->is_string() ? region_key(substring(icon->string_value())) : nullptr;
        target.flags = int32_t(flags->integer_value());
        // Items and annotations are not part of the saved state. Those the entry held belonged to
        // its earlier regions, so they are cleared rather than left beside the new ones.
        target.items = nullptr;
        target.annotations = nullptr;
    }
}

} // namespace

// Builds the object that readSessionOptions takes back. With keep_mode false the two command mode
// settings are left out; a reload passes true, so the mode outlasts it.
value TextBufferView::getSessionOptions(bool keep_mode) {
    value::object state;
    if (settings_) {
        value own = settings_->to_value();
        if (!keep_mode && own.is_object()) {
            own.members().erase("command_mode");
            own.members().erase("inverse_caret_state");
        }
        state["settings"] = std::move(own);
    }
    state["translation.x"] = value(double(target_position.x));
    state["translation.y"] = value(double(target_position.y));
    state["zoom_level"] = value(double(zoom));
    state["buffer_size"] = value(buffer_->size());
    // A copy, because xpos is reset to -1 for the saved form only and the live selection must keep
    // its own.
    std::vector<text_region> selection = selection_->regions().regions;
    for (text_region& r : selection)
        r.xpos = -1.0;
    state["selection"] = region_set_to_value(selection);
    value::object regions;
    // Only entries carrying saved_flag are written. A null scope or icon is left out, and
    // restoring reads the absent key as null again.
    for (const auto& [key, entry] : selection_->keyed_regions()) {
        if (!(entry.flags & region_entry::saved_flag))
            continue;
        value::object saved;
        saved["regions"] = regions_to_value(entry.regions.regions);
        if (entry.scope)
            saved["scope"] = value(entry.scope->text().to_string());
        if (entry.icon)
            saved["icon"] = value(entry.icon->text().to_string());
        saved["flags"] = value(entry.flags);
        regions[key->text().to_string()] = value(std::move(saved));
    }
    state["regions"] = value(std::move(regions));
    return value(std::move(state));
}

// The state is captured now, while the old text is still in place, and applied when the returned
// function is called. That function holds a plain pointer to the view and must not be called after
// the view is gone.
std::function<void()> TextBufferView::keep_state_for_reload() {
    value state = getSessionOptions(true);
    // The text read again may differ in size; the selection applies all the same, clamped.
    state.members()["force_read_selection"] = value(true);
    return [this, state = std::move(state)] { readSessionOptions(state); };
}

// Zoom and settings apply at once. Selection, keyed regions and scroll position depend on the
// text, so they go into two functions that run now or after the load.
void TextBufferView::readSessionOptions(const value& state) {
    const double x = number_or(member(state, "translation.x"), 0);
    const double y = number_or(member(state, "translation.y"), 0);
    // Without a usable zoom the present one stays, whereas a missing translation means 0.
    if (const value* z = member(state, "zoom_level"); z && (z->is_floating() || z->is_integer()))
        zoom = float(number_or(z, zoom));
    if (const value* s = member(state, "settings"); s && s->is_object() && settings_)
        settings_->assign(*s);
    // Holds its own copy of the state, since the load may finish long after the caller's object is
    // gone.
    auto restore = [this, state] { restore_text_state(*this, state); };
    auto scroll = [this, x, y] { set_viewport_position({x, y}, false); };
    // A buffer with no source to load from never finishes a load: its state applies at once.
    if (!buffer_->source() && !buffer_->reloading) {
        // Scrolling comes after the selection, so the saved position is the last one set. The
        // callbacks below are added in the same order.
        restore();
        scroll();
    } else {
        buffer_->add_view_restore_callback(this, std::move(restore));
        buffer_->add_view_restore_callback(this, std::move(scroll));
    }
    if (settings_)
        settings_->notify_changed();
}
