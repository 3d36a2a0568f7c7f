// Zip archives written by minizip for the zip volume tests.
#pragma once

#include <string>
#include <vector>

namespace resources_test {

struct zip_fixture_member {
    std::string name;
    std::string content;
    // Stored as is rather than deflated.
    bool stored = false;
};

// Every member dated 2024-03-05 10:20:30 (local time). Fails the test when minizip refuses.
void write_zip(const std::string& path, const std::vector<zip_fixture_member>& members);

} // namespace resources_test
