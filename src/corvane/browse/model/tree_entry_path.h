// The path of one entry of a loaded commit tree, as the details pane's tree view names its files.
#pragma once

#include "core/text/inline_buffer.h"
#include "corvane/operations/reads/load_tree_operation.h"
#include "ostrel/objects/file_tree.h"

#include <cstdint>
#include <optional>
#include <string>

// Null when there is no tree or the index lies outside it.
inline std::optional<std::string> tree_entry_path(const tree_data* tree, int32_t index) {
    if (!tree || index < 0 || static_cast<size_t>(index) >= tree->nodes.size())
        return std::nullopt;
    inline_buffer buffer;
    ostrel::file_tree_path(tree->nodes, index, buffer);
    return buffer.view().to_string();
}
