// Two tiny dictionaries written into a temporary package: "Tiny/en.dic" in UTF-8 and
// "Latin/la.dic" in ISO 8859-1, mounted through the resource loader with a cache folder and the
// user's package folder.
#pragma once

#include "support/temp_dir.h"
#include "ui/resources/support/resource_fixture.h"

#include <filesystem>
#include <string>

namespace test_support {

class tiny_dictionaries : public resources_test::resource_fixture {
public:
    void SetUp() override {
        write_file(dir / "packages/Tiny/en.aff", "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz'\n");
        write_file(dir / "packages/Tiny/en.dic", "12\nhello\nworld\ndon't\ngood\nword\nStra\xC3\x9F"
                                                 "e\nthe\ncat\nsat\nmat\nspell\ncheck\n");
        write_file(dir / "packages/Latin/la.aff", "SET ISO8859-1\nTRY aeiou\n");
        // café and niño in ISO 8859-1.
        write_file(dir / "packages/Latin/la.dic", "3\ncaf\xE9\nni\xF1o\nwort\n");
        std::filesystem::create_directories(dir / "packages/User");
        std::filesystem::create_directories(dir / "cache");
        mount({{"Packages/", dir / "packages", {}}, {"Cache/", dir / "cache", {}}});
    }

    // No dictionary copy is left behind in the cache folder.
    bool cache_is_empty() const {
        return std::filesystem::is_empty(std::filesystem::path(std::string(dir / "cache")));
    }
};

} // namespace test_support
