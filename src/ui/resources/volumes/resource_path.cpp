/*
 * Checks a path one component at a time, without copying it.
 */
#include "ui/resources/volumes/resource_path.h"

bool is_plain_resource_path(substring path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return false;
    const char* component = path.begin;
    for (const char* at = path.begin;; ++at) {
        if (at != path.end && *at == '\0')
            return false;
        // The end counts as a separator, so "a/" fails on its empty last component just as "a//b"
        // fails on its middle one.
        if (at == path.end || *at == '/') {
            const substring part(component, at);
            if (part.empty() || part == substring(".."))
                return false;
            if (at == path.end)
                return true;
            component = at + 1;
        }
    }
}
