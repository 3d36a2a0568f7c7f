// A temporary HOME for the git processes a test starts itself: their global configuration is a
// file of the test's own, and no system configuration is read. The previous environment comes back
// when the scope ends.
#pragma once

#include "support/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace commands_test {

class scoped_home {
public:
    scoped_home() {
        for (const char* name : names)
            saved_[index(name)] = previous(name);
        test_support::write_file(global_config(), "");
        setenv("HOME", home_.path().c_str(), 1);
        setenv("GIT_CONFIG_GLOBAL", global_config().c_str(), 1);
        setenv("GIT_CONFIG_SYSTEM", "/dev/null", 1);
        setenv("GNUPGHOME", (home_ / "gnupg").c_str(), 1);
    }
    ~scoped_home() {
        for (const char* name : names) {
            const std::optional<std::string>& old = saved_[index(name)];
            if (old)
                setenv(name, old->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    scoped_home(const scoped_home&) = delete;
    scoped_home& operator=(const scoped_home&) = delete;

    std::string global_config() const { return home_ / ".gitconfig"; }
    const test_support::temp_dir& folder() const { return home_; }

private:
    static constexpr const char* names[] = {"HOME", "GIT_CONFIG_GLOBAL", "GIT_CONFIG_SYSTEM", "GNUPGHOME"};
    static size_t index(const char* name) {
        for (size_t i = 0; i < std::size(names); ++i)
            if (std::string(names[i]) == name)
                return i;
        return 0;
    }
    static std::optional<std::string> previous(const char* name) {
        const char* text = std::getenv(name);
        return text ? std::optional<std::string>(text) : std::nullopt;
    }

    test_support::temp_dir home_;
    std::optional<std::string> saved_[std::size(names)];
};

} // namespace commands_test
