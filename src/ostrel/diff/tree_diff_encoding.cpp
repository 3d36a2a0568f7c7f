// The display encoding of a changed file, from the attribute store when the build has one.
#include "ostrel/diff/tree_diff.h"

#if __has_include("ostrel/attribute_store.h")
#include "ostrel/attributes/attribute_store.h"
#define TREE_DIFF_HAS_ATTRIBUTES 1
#endif

namespace ostrel {

uint32_t diff_entry_encoding(const attribute_store* attributes, substring path) {
#ifdef TREE_DIFF_HAS_ATTRIBUTES
    if (attributes) {
        const char* slash = path.rfind('/');
        match_path where{path.begin, slash ? slash + 1 : path.begin, path.length()};
        const path_attributes found = attributes->get_attributes(where);
        if (static_cast<uint32_t>(found.working_tree_encoding) == 0 &&
            static_cast<uint32_t>(found.encoding) != 0)
            return static_cast<uint32_t>(found.encoding);
    }
#else
    (void)attributes;
    (void)path;
#endif
    return diff_default_encoding;
}

} // namespace ostrel
