// The error texts of the reads: the operation's own message, then the object read's error.
#pragma once

#include "core/base/error.h"
#include "corvane/operations/operations/operation_result.h"

#include <string>

// "<message>: <the cause's message>"; the log gets the same with the cause's source location.
void set_operation_error(operation_result& result, const char* message, const error& cause);
