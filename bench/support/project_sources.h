// The project's own C++ sources as one text, the realistic input of the text benchmarks.
#pragma once

#include <cstddef>
#include <string>

// The .cpp and .h files under src/ in path order, concatenated; reading stops once the text holds
// at least `enough` bytes, so callers cut it to their size themselves.
std::string read_project_sources(std::size_t enough);
