// The names by which attribute files and gui.encoding name text encodings.
#include "ostrel/attributes/attribute_file.h"

namespace ostrel {

namespace {

// Translates between the textual names of encodings and their numbers through one constant table,
// scanned from the top in both directions. Several names may share a number, so the way back gives
// the first name listed for it: "latin1" becomes 1, and 1 becomes "CP819". The order inside a
// group therefore decides the reported name, and adding or removing rows means changing the count
// in the static_assert below the table.
struct encoding_alias {
    const char* name;
    // Cast directly to character_encoding, so it must equal that enum's value for the encoding;
    // the compiler does not check this. The numbers 17, 20 and 32 have no row, so no name leads to
    // them.
    int32_t encoding;
};

// clang-format off
constexpr encoding_alias encoding_aliases[] = {
    {"CP819", 1}, {"IBM819", 1}, {"ISO-8859-1", 1}, {"ISO-IR-100", 1}, {"ISO8859-1", 1}, {"ISO_8859-1", 1},
    {"ISO_8859-1:1987", 1}, {"L1", 1}, {"LATIN1", 1}, {"CSISOLATIN1", 1},
    {"ISO-8859-2", 2}, {"ISO-IR-101", 2}, {"ISO8859-2", 2}, {"ISO_8859-2", 2}, {"ISO_8859-2:1987", 2}, {"L2", 2},
    {"LATIN2", 2}, {"CSISOLATIN2", 2},
    {"ISO-8859-3", 3}, {"ISO-IR-109", 3}, {"ISO8859-3", 3}, {"ISO_8859-3", 3}, {"ISO_8859-3:1988", 3}, {"L3", 3},
    {"LATIN3", 3}, {"CSISOLATIN3", 3},
    {"ISO-8859-4", 4}, {"ISO-IR-110", 4}, {"ISO8859-4", 4}, {"ISO_8859-4", 4}, {"ISO_8859-4:1988", 4}, {"L4", 4},
    {"LATIN4", 4}, {"CSISOLATIN4", 4},
    {"CYRILLIC", 5}, {"ISO-8859-5", 5}, {"ISO-IR-144", 5}, {"ISO8859-5", 5}, {"ISO_8859-5", 5},
    {"ISO_8859-5:1988", 5}, {"CSISOLATINCYRILLIC", 5},
    {"ARABIC", 6}, {"ASMO-708", 6}, {"ECMA-114", 6}, {"ISO-8859-6", 6}, {"ISO-IR-127", 6}, {"ISO8859-6", 6},
    {"ISO_8859-6", 6}, {"ISO_8859-6:1987", 6}, {"CSISOLATINARABIC", 6},
    {"ECMA-118", 7}, {"ELOT_928", 7}, {"GREEK", 7}, {"GREEK8", 7}, {"ISO-8859-7", 7}, {"ISO-IR-126", 7},
    {"ISO8859-7", 7}, {"ISO_8859-7", 7}, {"ISO_8859-7:1987", 7}, {"ISO_8859-7:2003", 7}, {"CSISOLATINGREEK", 7},
    {"HEBREW", 8}, {"ISO-8859-8", 8}, {"ISO-IR-138", 8}, {"ISO8859-8", 8}, {"ISO_8859-8", 8},
    {"ISO_8859-8:1988", 8}, {"CSISOLATINHEBREW", 8},
    {"ISO-8859-9", 9}, {"ISO-IR-148", 9}, {"ISO8859-9", 9}, {"ISO_8859-9", 9}, {"ISO_8859-9:1989", 9}, {"L5", 9},
    {"LATIN5", 9}, {"CSISOLATIN5", 9},
    {"ISO-8859-10", 10}, {"ISO-IR-157", 10}, {"ISO8859-10", 10}, {"ISO_8859-10", 10}, {"ISO_8859-10:1992", 10},
    {"L6", 10}, {"LATIN6", 10}, {"CSISOLATIN6", 10},
    {"ISO-8859-13", 11}, {"ISO-IR-179", 11}, {"ISO8859-13", 11}, {"ISO_8859-13", 11}, {"L7", 11}, {"LATIN7", 11},
    {"ISO-8859-14", 12}, {"ISO-CELTIC", 12}, {"ISO-IR-199", 12}, {"ISO8859-14", 12}, {"ISO_8859-14", 12},
    {"ISO_8859-14:1998", 12}, {"L8", 12}, {"LATIN8", 12},
    {"ISO-8859-15", 13}, {"ISO-IR-203", 13}, {"ISO8859-15", 13}, {"ISO_8859-15", 13}, {"ISO_8859-15:1998", 13},
    {"LATIN-9", 13},
    {"ISO-8859-16", 14}, {"ISO-IR-226", 14}, {"ISO8859-16", 14}, {"ISO_8859-16", 14}, {"ISO_8859-16:2001", 14},
    {"L10", 14}, {"LATIN10", 14},
    {"KOI8-R", 15}, {"CSKOI8R", 15},
    {"KOI8-U", 16},
    {"MAC", 18}, {"MACINTOSH", 18}, {"MACROMAN", 18}, {"CSMACINTOSH", 18},
    {"437", 19}, {"CP437", 19}, {"IBM437", 19}, {"CSPC8CODEPAGE437", 19},
    {"865", 21}, {"CP865", 21}, {"IBM865", 21}, {"CSIBM865", 21},
    {"866", 22}, {"CP866", 22}, {"IBM866", 22}, {"CSIBM866", 22},
    {"CP1250", 23}, {"MS-EE", 23}, {"WINDOWS-1250", 23},
    {"CP1251", 24}, {"MS-CYRL", 24}, {"WINDOWS-1251", 24},
    {"CP1252", 25}, {"MS-ANSI", 25}, {"WINDOWS-1252", 25},
    {"CP1253", 26}, {"MS-GREEK", 26}, {"WINDOWS-1253", 26},
    {"CP1254", 27}, {"MS-TURK", 27}, {"WINDOWS-1254", 27},
    {"CP1255", 28}, {"MS-HEBR", 28}, {"WINDOWS-1255", 28},
    {"CP1256", 29}, {"MS-ARAB", 29}, {"WINDOWS-1256", 29},
    {"CP1257", 30}, {"WINBALTRIM", 30}, {"WINDOWS-1257", 30},
    {"CP1258", 31}, {"WINDOWS-1258", 31},
    {"GB18030", 33},
    {"UTF-16BE", 34},
    {"UTF-16BE-BOM", 35},
    {"UTF-16LE", 36},
    {"UTF-16", 37}, {"UTF-16-BOM", 37}, {"UTF-16LE-BOM", 37},
    {"UTF-8", 38},
    {"UTF-8-BOM", 39},
};
// clang-format on

static_assert(sizeof encoding_aliases / sizeof encoding_aliases[0] == 165);

} // namespace

// Ignores case but otherwise needs the exact spelling, so "utf-8" finds "UTF-8" while "utf8"
// matches nothing. The scan stops at the first hit, so a name listed under two numbers would give
// the earlier one.
character_encoding encoding_from_alias(substring name) {
    for (const encoding_alias& alias : encoding_aliases)
        if (name.equals_nocase(substring(alias.name)))
            return static_cast<character_encoding>(alias.encoding);
    // An empty name also ends here, as no row has one.
    return encoding_undefined;
}

// The answer need not be the spelling that was given to encoding_from_alias: 37 gives "UTF-16"
// even if the file said "UTF-16LE-BOM". It points at a string literal, so it stays valid for the
// whole run.
substring encoding_alias_name(character_encoding encoding) {
    for (const encoding_alias& alias : encoding_aliases)
        if (alias.encoding == encoding)
            return substring(alias.name);
    // Reached for a value without a row, such as 20, so callers must be ready for an empty name.
    return substring();
}

} // namespace ostrel
