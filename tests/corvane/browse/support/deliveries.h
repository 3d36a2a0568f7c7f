// Deliveries a test hands a page: a blob without text, a blame found at a path.
#pragma once

#include "corvane/browse/model/browse_page.h"

#include <string>

inline blob_delivery blob_at(const ostrel::object_id& commit, const std::string& path) {
    return {{path, commit}, nullptr};
}

inline blame_delivery blame_of(const ostrel::object_id& from, const ostrel::object_id& target,
                               const std::string& path, const std::string& found_at) {
    blame_delivery d;
    d.key = {from, target, path};
    d.blame.path = found_at;
    return d;
}
