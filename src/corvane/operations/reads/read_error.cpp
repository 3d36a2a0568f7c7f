// Read error texts.
#include "corvane/operations/reads/read_error.h"

void set_operation_error(operation_result& result, const char* message, const error& cause) {
    result.set_error(std::string(message) + ": " + format_error(cause));
}
