// The repository's core settings that change how the work tree is read and compared.
#pragma once

namespace ostrel {

struct core_settings {
    bool ignore_case = false;        // core.ignorecase: paths compare without regard to ASCII case
    bool file_mode_ignored = false;  // core.filemode is set and false
    bool symlinks_disabled = false;  // core.symlinks is set and false
    bool precompose_unicode = false; // core.precomposeunicode

    bool operator==(const core_settings&) const = default;
};

} // namespace ostrel
