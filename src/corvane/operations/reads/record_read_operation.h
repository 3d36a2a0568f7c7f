// The shape the commit and tag reads share: one id in, one record out, handed over by reference.
#pragma once

#include "corvane/operations/operations/repository_operation.h"
#include "ostrel/objects/object_id.h"

#include <functional>
#include <optional>

template <class Record>
class record_read_operation : public read_repository_operation {
public:
    // A failed read passes an empty record; the callee looks at the result first.
    // A std::function: one completion, once.
    using callback = std::function<void(const operation_result&, const Record&)>;

    record_read_operation(const ostrel::object_id& id, callback done) : id_(id), callback_(std::move(done)) {}

    void deliver() override {
        if (!callback_)
            return;
        static const Record nothing{};
        callback_(result_, loaded_ ? *loaded_ : nothing);
    }

protected:
    void cancel_work() override { callback_ = nullptr; }

    ostrel::object_id id_;
    callback callback_;
    std::optional<Record> loaded_;
};
