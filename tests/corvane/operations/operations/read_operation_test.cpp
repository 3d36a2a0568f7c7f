// A read the memory runs out under: that read fails with its own message, delivered as any failed
// read is, and the read queue's thread and the program go on.
#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/io/posix_file_system.h"
#include "ostrel/objects/object_store.h"

#include <gtest/gtest.h>

#include <new>

namespace {

class out_of_memory_read final : public read_repository_operation {
public:
    explicit out_of_memory_read(bool runs_out) : runs_out_(runs_out) {}
    void run(ostrel::object_store&, const ostrel::attribute_store*) override {
        if (runs_out_)
            throw std::bad_alloc();
    }
    void deliver() override { delivered = result_; }
    operation_result delivered;

protected:
    void cancel_work() override {}

private:
    bool runs_out_;
};

TEST(read_operation, a_read_that_runs_out_of_memory_fails_alone) {
    ostrel::posix_file_system fs;
    ostrel::object_store store(&fs);
    out_of_memory_read failing(true);
    run_read_operation(failing, store, nullptr);
    failing.deliver();
    EXPECT_FALSE(failing.delivered.success);
    EXPECT_EQ(failing.delivered.message, out_of_memory_text);

    out_of_memory_read fine(false);
    run_read_operation(fine, store, nullptr);
    fine.deliver();
    EXPECT_TRUE(fine.delivered.success);
}

} // namespace
