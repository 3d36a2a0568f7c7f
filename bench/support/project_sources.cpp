/*
 * Joins the bytes of the C++ files it finds under src/, sorting the paths first because the
 * directory walk yields them in no set order.
 */
#include "project_sources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

std::string read_project_sources(std::size_t enough) {
    const std::filesystem::path src = std::filesystem::path(CORVANE_SOURCE_DIR) / "src";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h"))
            files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    std::string all;
    for (const auto& file : files) {
        // Tested before each file, so files go in whole: with `enough` 100, files of 60, 70 and 80
        // bytes give 130.
        if (all.size() >= enough)
            break;
        std::ifstream in(file, std::ios::binary);
        std::stringstream buffer;
        buffer << in.rdbuf();
        all += buffer.str();
    }
    return all;
}
