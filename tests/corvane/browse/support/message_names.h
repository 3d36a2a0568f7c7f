// A browse page message's name in test output: its record's name as the compiler spells the type,
// so the names come from the records themselves rather than from a list kept beside them.
#pragma once

#include "corvane/browse/model/browse_page_message.h"

#include <string_view>
#include <type_traits>
#include <variant>

namespace message_names {

// "navigate_to_commit" for browse_messages::navigate_to_commit.
template <class record>
constexpr std::string_view record_name() {
    // g++ and clang both spell "[with record = browse_messages::x; ...]" or "[record = ...]".
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view marker = "browse_messages::";
    constexpr size_t start = signature.find(marker) + marker.size();
    return signature.substr(start, signature.find_first_of(";]", start) - start);
}

inline std::string_view name_of(const browse_page_message& message) {
    return std::visit([](const auto& record) { return record_name<std::decay_t<decltype(record)>>(); },
                      message.payload);
}

} // namespace message_names
