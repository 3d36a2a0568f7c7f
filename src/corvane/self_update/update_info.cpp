// Reading the update service's check reply.
#include "corvane/self_update/update_info.h"

#include "corvane/self_update/update_platform.h"

#include <cmath>
#include <cstdlib>

namespace {

// Turns the service's JSON reply into an update_info and judges whether it suffices for a
// download. read_update_reply starts from the defaults and overwrites a field only when a member
// of the right type is found, so a poor reply yields a partly default result, not an error.
// update_info_is_valid then has to be asked before the addresses are used.
const value* find_member(const value& object, const std::string& key) {
    const auto& members = object.members();
    const auto found = members.find(key);
    return found == members.end() ? nullptr : &found->second;
}

// Calls read for each variant present, from general to specific, so a later one overwrites. With
// "show" false and "show_linux" true the result is true; if "show_linux" were a string, false
// would stand.
template <class Read>
void read_variants(const value& reply, const char* key, Read read) {
    const std::string plain = key;
    for (const std::string& name :
         {plain, plain + update_platform_suffix, plain + update_platform_arch_suffix}) {
        if (const value* member = find_member(reply, name))
            read(*member);
    }
}

void read_string(const value& reply, const char* key, std::string& out) {
    read_variants(reply, key, [&](const value& v) {
        if (v.is_string())
            out = v.string_value();
    });
}

void read_boolean(const value& reply, const char* key, bool& out) {
    read_variants(reply, key, [&](const value& v) {
        if (v.is_boolean())
            out = v.boolean_value();
    });
}

} // namespace

update_info read_update_reply(const value& reply) {
    update_info info;
    if (!reply.is_object())
        return info;
    // Only the plain key is looked up here, as for update_url below.
    if (const value* latest = find_member(reply, "latest_version")) {
        // A floating number is clamped before the cast, which would be undefined out of range: 3e9
        // becomes 2147483647. NaN and infinities leave 0, which update_info_is_valid refuses.
        if (latest->is_integer())
            info.latest_version = static_cast<std::int32_t>(latest->integer_value());
        else if (latest->is_floating() && std::isfinite(latest->floating_value()))
            info.latest_version = static_cast<std::int32_t>(static_cast<std::int64_t>(
                std::trunc(std::fmax(std::fmin(latest->floating_value(), 2147483647.0), -2147483648.0))));
    }
    read_string(reply, "manifest_host", info.manifest_host);
    read_string(reply, "manifest_path", info.manifest_path);
    read_string(reply, "update_host", info.update_host);
    read_string(reply, "update_path", info.update_path);
    read_boolean(reply, "show", info.show);
    read_boolean(reply, "manual_update", info.manual_update);
    if (const value* url = find_member(reply, "update_url"); url && url->is_string())
        info.update_url = url->string_value();
    return info;
}

// show and manual_update play no part in this.
bool update_info_is_valid(const update_info& info) {
    return info.latest_version > 0 && !info.manifest_host.empty() && !info.manifest_path.empty() &&
           !info.update_host.empty() && !info.update_path.empty() && !info.update_url.empty();
}

// Null and texts without leading digits give 0; "12.3" gives 12.
std::int64_t build_number(const char* text) {
    return text ? std::atoll(text) : 0;
}
