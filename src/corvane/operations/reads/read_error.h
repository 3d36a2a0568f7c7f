// The error texts of the reads: the operation's own message, then the object read's error.
#pragma once

#include "core/base/error.h"
#include "corvane/operations/operations/operation_result.h"

#include <string>

// "<message>: <error as the log prints errors>".
void set_operation_error(operation_result& result, const char* message, const error& cause);
