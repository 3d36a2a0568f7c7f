#include "ui/resources/errors/load_error.h"

void load_error::add_location(std::string path, int line, int column) {
    locations.push_back({std::move(path), line, column});
}
