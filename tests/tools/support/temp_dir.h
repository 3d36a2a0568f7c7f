// Temporary folders for tests, removed with everything in them when the test ends.
#pragma once

#include <string>

namespace test_support {

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    temp_dir(const temp_dir&) = delete;
    temp_dir& operator=(const temp_dir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

private:
    std::string path_;
};

// Writes a file (creating its folders); aborts the test program on failure.
void write_file(const std::string& path, const std::string& content);
std::string read_file(const std::string& path);

} // namespace test_support
