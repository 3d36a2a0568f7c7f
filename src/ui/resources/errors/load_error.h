// One failure while loading a resource file: what was being done, what went wrong, and where.
#pragma once

#include <string>
#include <vector>

struct load_error_location {
    std::string path;
    // Counted from 0.
    int line = 0;
    int column = 0;
};

struct load_error {
    std::string action;
    std::string message;
    std::vector<load_error_location> locations;

    void add_location(std::string path, int line, int column);
};
