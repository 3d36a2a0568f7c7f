// Requests of the service passed to the lexed diff source, with cancellable handles of the
// service's own kind.
#include "corvane/client/service/lexed_diff_provider.h"

#include "corvane/lexed/environment/lexing_environment.h"
#include "text/syntax/symbols/symbol_index.h"

#include <utility>

namespace {

// The service's handle on one lexed request. The source owns the request and frees it; the
// handle lives inside the request's callback, so it goes with the request, and cancel() is only
// called while the request is pending, on the main queue, where the source also checks the flag.
template <typename Operation>
class lexed_request final : public provider_request {
public:
    void cancel() override { operation->cancel(); }
    Operation* operation = nullptr;
};

template <typename Operation, typename Result, typename Callback, typename Issue>
provider_request* issue_request(Callback done, Issue issue) {
    auto handle = std::make_shared<lexed_request<Operation>>();
    handle->operation = issue([handle, done = std::move(done)](Result result) { done(std::move(result)); });
    return handle.get();
}

} // namespace

lexed_diff_provider::lexed_diff_provider(repository_source& source, work_queue& ui_queue,
                                         lexing_environment& environment)
    : source_(ui_queue, &source, &environment), symbols_(environment.make_symbol_settings()) {}

lexed_diff_provider::~lexed_diff_provider() = default;

provider_request* lexed_diff_provider::request_diff(const file_diff_key& key, bool ignore_whitespace,
                                                    diff_callback done) {
    using operation = lexed_diff_source::operation;
    return issue_request<operation, file_diff>(
        [done = std::move(done)](file_diff diff) {
            done(std::make_shared<const file_diff>(std::move(diff)));
        },
        [&](operation::callback callback) {
            return source_.request_diff(key.path(), key.old_id, key.old_encoding, key.new_id,
                                        key.new_encoding, key.newline, ignore_whitespace, key.range_start,
                                        key.range_end, key.full_context, key.limit, std::move(callback));
        });
}

provider_request* lexed_diff_provider::request_merge(const file_merge_key& key, merge_callback done) {
    using operation = lexed_diff_source::merge_operation;
    return issue_request<operation, std::shared_ptr<lexed_merge>>(
        std::move(done), [&](operation::callback callback) {
            return source_.request_merge(key.path, key.base_id, key.ours_id, key.theirs_id,
                                         std::move(callback));
        });
}

provider_request* lexed_diff_provider::request_blob(const blob_key& key, blob_callback done) {
    using operation = lexed_diff_source::blob_operation;
    return issue_request<operation, std::shared_ptr<lexed_file>>(
        std::move(done), [&](operation::callback callback) {
            return source_.request_blob(key.path, key.id, std::move(callback));
        });
}
