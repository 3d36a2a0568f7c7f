// Running a read so that running out of memory fails that read alone.
#include "corvane/operations/operations/repository_operation.h"

#include "core/base/log.h"

#include <new>

void run_read_operation(read_repository_operation& operation, ostrel::object_store& objects,
                        const ostrel::attribute_store* attributes) {
    try {
        operation.run(objects, attributes);
    } catch (const std::bad_alloc&) {
        log_stream() << "A repository read ran out of memory and ended";
        operation.fail(out_of_memory_text);
    }
}
