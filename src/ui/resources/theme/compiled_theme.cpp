// The theme object: readiness, textures, the palette and font inputs, staleness and colour variables.
#include "ui/resources/theme/compiled_theme.h"

#include <algorithm>

#include "render/texture/texture_cache.h"
#include "ui/controls/tree/theme_values.h"
#include "ui/html/css/css_parser.h"
#include "ui/resources/settings/settings.h"

// Keeps one theme's readiness count, textures and outside inputs, and decides when the theme has
// become stale. Each texture load adds a pending step and a reference to the theme, and its
// completion gives both back; the step that empties the count runs the ready callback. Palette
// entries and the font size note that they were read, so a later setter marks the theme dirty only
// if something depended on the old value. Colour expressions are parsed into storage the theme
// owns, and the variable table only points at them. The class index likewise points into the
// rules, so it is built after them.
compiled_theme::compiled_theme() : arena_(4096, 4096) {}

compiled_theme::~compiled_theme() {
    // One release for each load: load_texture appends an id on every call without looking for
    // duplicates, so a path loaded twice is released twice here.
    for (std::uint32_t id : textures_)
        px_release_texture(id);
}

void compiled_theme::apply(control& target, const theme_match_result& result, bool animate) const {
    apply_theme_values(target, result, animate);
}

// Overwrites the earlier pair, so only the last function set can run. It has to be in place before
// the pending count falls to zero, which is why load_theme sets it before it adds the first step.
void compiled_theme::set_ready_callback(theme_ready_function function, void* user_data) {
    ready_function_ = function;
    ready_user_data_ = user_data;
}

void compiled_theme::finish_pending() {
    // Tests the count from before the decrement, so only the step from 1 to 0 goes on. With the
    // compile's own share and two textures the count is 3, and the third finish runs the callback,
    // whichever step comes last. Every fall to zero passes this test, so the compile must hold its
    // share until it has asked for all its textures.
    if (pending_-- != 1)
        return;
    if (ready_function_)
        ready_function_(SP<compiled_theme>(this), ready_user_data_);
}

// The user pointer is the theme itself, kept alive by the reference load_texture took for this
// completion. The release comes last because it may drop the final reference, after which the
// owner must not be touched.
void compiled_theme::texture_loaded(std::uint32_t, void* user_data) {
    auto* owner = static_cast<compiled_theme*>(user_data);
    owner->finish_pending();
    owner->release();
}

std::uint32_t compiled_theme::load_texture(const std::string& path) {
    if (path.empty())
        return 0;
    // The step and the reference are both taken before the load starts, since the completion can
    // run inside px_load_texture when the texture is already there. Taken afterwards, that
    // completion would lower a count that had not been raised and release a reference nobody had
    // added.
    add_pending();
    add_ref();
    const std::uint32_t id = px_load_texture("res://Packages/" + path, &texture_loaded, this);
    textures_.push_back(id);
    return id;
}

rgba8 compiled_theme::palette_color(std::int32_t entry) const {
    if (entry < 1 || entry > palette_entry_count)
        return rgba8{};
    // Entries count from 1 and the array from 0, so entry 1 is slot 0 and entry 11 is slot 10.
    const rgba8 color = palette_[entry - 1];
    // A recorded value of 0 stands for "not read yet", so the first colour other than 0 is kept
    // and later reads leave it alone. The record is mutable, which lets this const getter write
    // it.
    if (palette_used_[entry - 1].value == 0)
        palette_used_[entry - 1] = color;
    return color;
}

color_palette compiled_theme::css_palette() const {
    // Goes through palette_color rather than copying the palette, so building the CSS palette
    // counts as a read of every entry, and a later change to a colour recorded here makes the
    // theme stale. The pointer order ties entry numbers to fields: entry 3 is the accent and entry
    // 9 is bluish.
    color_palette palette{};
    // Entries 1 to 11 in the palette's own order.
    rgba8* colors[] = {&palette.foreground, &palette.background, &palette.accent,   &palette.redish,
                       &palette.orangish,   &palette.yellowish,  &palette.greenish, &palette.cyanish,
                       &palette.bluish,     &palette.purplish,   &palette.pinkish};
    for (std::int32_t entry = 1; entry <= palette_entry_count; ++entry)
        *colors[entry - 1] = palette_color(entry);
    return palette;
}

void compiled_theme::set_palette(const theme_palette& palette) {
    if (palette == palette_)
        return;
    palette_ = palette;
    for (std::int32_t i = 0; i < palette_entry_count; ++i) {
        // Compares with the colour recorded at the first read, not with the previous palette. An
        // entry nobody read may change freely; one read as red and now blue makes the theme stale.
        if (palette_used_[i].value != 0 && palette_used_[i] != palette[i])
            dirty_ = true;
    }
    // Runs after the new palette is stored, because the definitions are made from palette_.
    define_palette_variables();
}

void compiled_theme::define_palette_variables() {
    for (std::int32_t entry = 1; entry <= palette_entry_count; ++entry) {
        // Reads the array directly, so defining a variable does not mark its entry as read.
        const rgba8 color = palette_[entry - 1];
        const std::string name = std::string("--") + palette_entry_name(entry);
        // An entry of 0 has no colour to offer, and a name already in the table keeps its
        // definition, whether it came from the theme or from an earlier palette. Dropping the
        // second test would let the palette overwrite the theme's own variables.
        if (color.value == 0 || has_color_variable(name))
            continue;
        // The colour text is a temporary that lasts until the end of this statement; that is
        // enough, since define_color_variable copies both name and text into the arena.
        define_color_variable(name, substring(palette_color_text(color)));
    }
}

void compiled_theme::set_font_size(float size) {
    if (size == font_size_)
        return;
    font_size_ = size;
    // Checked before the mark is cleared below. If the size goes from 10 to 12 after a read, the
    // theme turns dirty; if nobody has read it, only the stored size changes.
    if (font_size_read_)
        dirty_ = true;
    font_size_read_ = false;
}

void compiled_theme::set_font_face(const std::string& face) {
    // There is no read mark for the face, so any new name that is not empty counts as a change,
    // even if nothing has used the old one.
    if (face.empty() || face == font_face_)
        return;
    font_face_ = face;
    dirty_ = true;
}

void compiled_theme::set_font_options(std::int32_t options) {
    // The value -1 means that nothing is stored yet, so the first call only records its word.
    // Going from -1 to 3 leaves the theme as it was; going from 3 to 5 makes it dirty.
    if (font_options_ != -1 && font_options_ != options)
        dirty_ = true;
    font_options_ = options;
}

bool compiled_theme::needs_reload(const settings& current) const {
    if (dirty_)
        return true;
    // Only settings recorded by rule conditions are compared, so changes to other settings cost no
    // reload. A recorded value that is neither a string nor a boolean is passed over.
    for (const auto& [name, recorded] : settings_used) {
        if (recorded.is_string()) {
            substring now;
            current.get_substring(name, now);
            if (now != substring(recorded.string_value()))
                return true;
        } else if (recorded.is_boolean()) {
            // Starts as false, so a lookup that leaves it untouched compares as false; the string
            // case starts from an empty text in the same way.
            bool now = false;
            current.get_bool(name, now);
            if (now != recorded.boolean_value())
                return true;
        }
    }
    return false;
}

const css_declaration* compiled_theme::parse_color_expression(substring text) {
    // A deque keeps its elements in place as it grows at the end, so pointers returned earlier
    // stay valid; a vector could move them and leave the variable table dangling.
    css_declaration& declaration = expressions_.emplace_back();
    css_parser parser;
    // The parser works on the arena's copy, so the parsed values do not depend on how long the
    // caller's text lives.
    parser.init(arena_.copy(text));
    parser.parse_value(substring(), declaration.values);
    // Takes back the entry just added, so a text giving no value or several leaves no declaration
    // behind. Removing the last element does not disturb the others in the deque.
    if (declaration.values.size() != 1) {
        expressions_.pop_back();
        return nullptr;
    }
    return &declaration;
}

bool compiled_theme::define_color_variable(substring name, substring expression) {
    const css_declaration* parsed = parse_color_expression(expression);
    if (!parsed)
        return false;
    // The declaration is ours: parse_color_expression made it in expressions_.
    css_declaration& declaration = const_cast<css_declaration&>(*parsed);
    // Redefining swaps the pointer inside the table's slot and reuses the name text already in the
    // arena. The old declaration stays in expressions_, so pointers handed out before the change
    // remain valid but still show the old value.
    if (const css_declaration** existing = color_variables_.find(name)) {
        declaration.name = (*existing)->name;
        *existing = parsed;
        return true;
    }
    // The caller's name may be a temporary, as in define_palette_variables, so one arena copy
    // serves as both the declaration's name and the table's key.
    declaration.name = arena_.copy(name);
    color_variables_.insert(declaration.name, parsed);
    return true;
}

bool compiled_theme::has_color_variable(substring name) const {
    return color_variables_.find(name) != nullptr;
}

void compiled_theme::build_class_index() {
    // Clearing first lets the index be built again without doubled entries or pointers to rules
    // from before.
    class_index.clear();
    for (const theme_rule& rule : rules) {
        // A space means several classes, as in "kind_container kind_type"; such a rule stays in
        // rules but gets no index entry.
        if (rule.selector.class_text.find(' ') == std::string::npos)
            class_index.push_back(&rule);
    }
    // Sorting brings equal class texts together so that they can be found as one run, and
    // stability keeps the rules of one class in their compiled order. A plain sort could put a
    // "hover" rule before the general rule it refines.
    std::stable_sort(class_index.begin(), class_index.end(), [](const theme_rule* a, const theme_rule* b) {
        return a->selector.class_text < b->selector.class_text;
    });
}
