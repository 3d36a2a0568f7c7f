// Temporary: the two small kinds the hunk callbacks carry, declared without their values until the
// hunk box that defines them is merged.
#pragma once

#include <cstdint>

enum class resize_delay_action : int32_t;
enum class prompt_message_type : int32_t;
