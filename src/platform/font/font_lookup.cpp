// Font records by request, face resolution against the installed fonts, and the fallback faces.
#include "platform/font/font_lookup.h"
#include "platform/font/font_backend.h"
#include "platform/font/font_weight.h"
#include "platform/log_text.h"

#include <map>
#include <set>
#include <strings.h>
#include <tuple>
#include <vector>

namespace {

// Turns a font request into a shared record, cached by name, size and options. On a cache miss,
// px_get_font resolves the face against a list of installed fonts, falls back to a generic family
// if that yields an empty name, and then creates the DirectWrite or GDI font. The existence check
// uses the same resolution but stops before the fallback. The caches and warning sets are statics
// changed without a lock, so calls that use them must not overlap.
px_font_cache_hooks cache_hooks;

using font_key = std::tuple<std::string, float, theme_font_options>;

// Records are held by pointer, so the addresses handed out stay valid as the map grows. Destroying
// the map at exit runs ~px_font for each record, and with it the destroy hook.
std::map<font_key, std::unique_ptr<px_font>>& font_cache() {
    static std::map<font_key, std::unique_ptr<px_font>> cache;
    return cache;
}

// The sizes are compared first, so the views need no terminating null and a mere prefix does not
// count as equal.
bool equals_nocase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Lower-case ASCII letters and digits; everything else is dropped.
std::string reduce_name(std::string_view name) {
    // "DejaVu Sans-Bold" becomes "dejavusansbold", which makes spacing and punctuation irrelevant
    // when full names are compared. A name without ASCII letters or digits becomes empty.
    std::string key;
    for (char c : name) {
        if (c >= 'A' && c <= 'Z')
            key.push_back(static_cast<char>(c - 'A' + 'a'));
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            key.push_back(c);
    }
    return key;
}

// One entry per listed font. It keeps all the family names, since fontconfig may give several for
// one font, but a single full name in reduced form.
struct installed_font {
    std::vector<std::string> families;
    std::string reduced_full_name;
};

// The installed fonts, listed once.
const std::vector<installed_font>& installed_fonts() {
    // The list is built on the first call and then kept, so fonts installed later are not seen,
    // and a missing configuration leaves it empty for good.
    static const std::vector<installed_font> fonts = [] {
        std::vector<installed_font> list;
        FcConfig* config = font_backend::config();
        if (!config)
            return list;
        FcPattern* pattern = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, nullptr);
        FcFontSet* set = FcFontList(config, pattern, objects);
        for (int i = 0; set && i < set->nfont; ++i) {
            installed_font font;
            FcChar8* text = nullptr;
            // The strings belong to the font set, so they are copied here before the set is
            // destroyed below.
            for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &text) == FcResultMatch; ++k)
                font.families.emplace_back(reinterpret_cast<const char*>(text));
            if (FcPatternGetString(set->fonts[i], FC_FULLNAME, 0, &text) == FcResultMatch) {
                font.reduced_full_name = reduce_name(reinterpret_cast<const char*>(text));
            } else if (!font.families.empty()) {
                // Without a full name, one is put together from the first family and the style:
                // "DejaVu Sans" and "Bold" give "dejavusansbold".
                std::string full = font.families.front();
                if (FcPatternGetString(set->fonts[i], FC_STYLE, 0, &text) == FcResultMatch)
                    full += std::string(" ") + reinterpret_cast<const char*>(text);
                font.reduced_full_name = reduce_name(full);
            }
            list.push_back(std::move(font));
        }
        if (set)
            FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        return list;
    }();
    return fonts;
}

// Family names fontconfig resolves by its own configuration; they count as installed.
bool is_generic_family(std::string_view name) {
    // These are aliases rather than names of font files, so a search of the installed list could
    // miss them.
    for (const char* generic : {"sans-serif", "serif", "monospace", "sans", "mono", "system-ui"}) {
        if (equals_nocase(name, generic))
            return true;
    }
    return false;
}

// Faces the program names as defaults on another platform, and the family that stands in for each.
std::string_view platform_default_alias(std::string_view name) {
    if (equals_nocase(name, "Segoe UI") || equals_nocase(name, "MS Sans Serif"))
        return "sans-serif";
    if (equals_nocase(name, "Consolas") || equals_nocase(name, "Courier New"))
        return "monospace";
    // An empty view means there is no alias; resolve_font_face passes it on as its "not found"
    // result.
    return {};
}

// The generic family ("serif", "sans-serif" or "monospace") fontconfig's configuration files the
// face under: its aliases put "Times" with the serif faces and "Courier" with the monospace ones,
// and any other face with the sans-serif ones. Empty without a configuration.
std::string generic_family_of(std::string_view face) {
    FcConfig* config = font_backend::config();
    if (!config)
        return {};
    FcPattern* pattern = FcPatternCreate();
    // Fontconfig needs a null-terminated string, which a string_view does not promise.
    const std::string name(face);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Substitution edits the pattern's family list by the configured aliases; the loop then takes
    // the first generic name in that list.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    std::string generic;
    FcChar8* family = nullptr;
    for (int k = 0; generic.empty() && FcPatternGetString(pattern, FC_FAMILY, k, &family) == FcResultMatch;
         ++k) {
        const std::string_view text(reinterpret_cast<const char*>(family));
        for (const char* candidate : {"serif", "sans-serif", "monospace"})
            if (equals_nocase(text, candidate))
                generic = candidate;
    }
    // Destroyed only after the loop, because `family` points into the pattern; `generic` is a copy
    // and stays valid.
    FcPatternDestroy(pattern);
    return generic;
}

} // namespace

std::string missing_font_fallback(std::string_view face, bool system) {
    // These two names get the monospace family whatever fontconfig's configuration says about
    // them.
    if (equals_nocase(face, "Consolas") || equals_nocase(face, "Courier New"))
        return "monospace";
    if (system)
        return "sans-serif";
    // The result is never empty: without a configuration, or when no generic name turns up,
    // sans-serif is used.
    std::string generic = generic_family_of(face);
    return generic.empty() ? "sans-serif" : generic;
}

px_font::~px_font() {
    // The hook runs before the members are destroyed, so it can still read the whole record.
    if (cache_hooks.destroy)
        cache_hooks.destroy(*this);
}

void px_set_font_cache_hooks(const px_font_cache_hooks& hooks) {
    // Replaces both hooks at once. Records that already exist get no late create call, but their
    // destruction goes to the new destroy hook.
    cache_hooks = hooks;
}

bool font_face_installed(std::string_view face) {
    if (is_generic_family(face))
        return true;
    const std::string key = reduce_name(face);
    for (const installed_font& font : installed_fonts()) {
        for (const std::string& family : font.families) {
            // The family must match and the full name must begin with the request: "Arial" accepts
            // the full name "arialbold", but a font listed under that family with an unrelated
            // full name is refused. An empty key passes the prefix test, leaving the decision to
            // the family alone.
            if (equals_nocase(family, face) && font.reduced_full_name.compare(0, key.size(), key) == 0)
                return true;
        }
    }
    return false;
}

std::string resolve_font_face(std::string_view face) {
    // Exact names win, so a family whose own name contains a weight word is not split when it is
    // installed.
    if (font_face_installed(face))
        return std::string(face);
    const font_weight_parts parts = split_font_weight(face);
    // With no style part in the name, the face may be installed under a longer family name, so "X"
    // is also tried as "X Regular" and then "X Book".
    if (parts.style.empty()) {
        for (const char* suffix : {" Regular", " Book"}) {
            std::string candidate = std::string(face) + suffix;
            if (font_face_installed(candidate))
                return candidate;
        }
    } else if (parts.weight_class == 8 && font_face_installed(parts.family)) {
        return parts.family;
    }
    // The alias is a generic family, which counts as installed, so it needs no further check. An
    // empty result tells the caller that nothing was found.
    return std::string(platform_default_alias(face));
}

std::string font_family_name(std::string_view face) {
    return split_font_weight(face).family;
}

px_font* px_get_font(const char* name, float size, theme_font_options options) {
    static std::set<std::string> missing_face_warned;
    static std::set<std::string> direct_write_failed_warned;
    const std::string requested = name ? name : "";
    // The platform's user-interface face.
    const std::string face = requested == "system" ? "sans-serif" : requested;
    // Done before the key is built, so a request with neither flag shares its record with one that
    // names directwrite.
    if (!(options & font_option::gdi))
        options |= font_option::directwrite;

    // The key holds the name as requested, so "system" and "sans-serif" get separate records
    // although they use the same face.
    const font_key key{requested, size, options};
    auto& cache = font_cache();
    if (auto found = cache.find(key); found != cache.end()) {
        // Repeated requests share one record and only raise its count. The cache owns the record,
        // so callers must not delete the pointer.
        ++found->second->use_count;
        return found->second.get();
    }

    auto record = std::make_unique<px_font>();
    record->name = requested;
    record->size = size;
    record->flags = options;
    record->use_count = 1;

    std::string resolved = resolve_font_face(face);
    if (resolved.empty()) {
        resolved = missing_font_fallback(face, requested == "system");
        // The insert succeeds only the first time, so a missing face is logged once however many
        // sizes and options ask for it.
        if (missing_face_warned.insert(face).second)
            log_text("font face \"" + face + "\" could not be found, defaulting to \"" + resolved + "\"");
    }
    if (options & font_option::directwrite) {
        record->font = create_direct_write_font(resolved.c_str(), size, options);
        if (!record->font && direct_write_failed_warned.insert(resolved).second)
            log_text("font face \"" + resolved + "\" could not be used with direct write, using gdi instead");
    }
    // Serves plain GDI requests as well as those where DirectWrite gave no font; in the second
    // case the record's flags still include directwrite.
    if (!record->font)
        record->font = create_gdi_font(resolved.c_str(), size, options);
    // The record is complete but not yet in the cache, so a hook asking for the same font here
    // would start building it again.
    if (cache_hooks.create)
        cache_hooks.create(*record);
    // Taken before the move, which empties `record`; the object itself stays at the same address.
    px_font* result = record.get();
    cache.emplace(key, std::move(record));
    return result;
}

bool px_font_exists(const char* name) {
    // Keeps negative answers too, so a missing face is searched for only once.
    static std::map<std::string, bool> face_exists_cache;
    const std::string face = name ? name : "";
    if (face == "system")
        return true;
    auto found = face_exists_cache.find(face);
    if (found != face_exists_cache.end())
        return found->second;
    // An alias counts as existing: "Consolas" gives true even when it is not installed, because it
    // resolves to "monospace". A face that resolves to nothing gives false, although px_get_font
    // would still use a fallback for it.
    const bool exists = !resolve_font_face(face).empty();
    face_exists_cache.emplace(face, exists);
    return exists;
}
