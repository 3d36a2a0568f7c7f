// Read error texts.
#include "corvane/operations/reads/read_error.h"

#include "core/base/log.h"

void set_operation_error(operation_result& result, const char* message, const error& cause) {
    // Where in the engine the read failed helps whoever reads the log; the user sees what failed.
    log_stream() << message << ": " << format_error(cause);
    result.set_error(std::string(message) + ": " + cause.message);
}
