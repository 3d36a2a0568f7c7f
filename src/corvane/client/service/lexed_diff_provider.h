// The service's file diffs, merges and blobs from the lexed diff source: read, decoded and lexed
// on its own thread, answered on the main queue.
#pragma once

#include "corvane/client/service/file_diff_provider.h"
#include "corvane/lexed/source/lexed_diff_source.h"

#include <memory>

class lexing_environment;
class repository_source;
class work_queue;

class lexed_diff_provider final : public file_diff_provider {
public:
    // The source, the queue and the environment outlive the provider. Answers arrive on ui_queue.
    lexed_diff_provider(repository_source& source, work_queue& ui_queue, lexing_environment& environment);
    ~lexed_diff_provider() override;

    provider_request* request_diff(const file_diff_key& key, bool ignore_whitespace,
                                   diff_callback done) override;
    provider_request* request_merge(const file_merge_key& key, merge_callback done) override;
    provider_request* request_blob(const blob_key& key, blob_callback done) override;
    symbol_index_settings* symbol_settings() override { return symbols_.get(); }

private:
    lexed_diff_source source_;
    // Used on the main thread only; the source keeps its own for "lex_queue".
    std::unique_ptr<symbol_index_settings> symbols_;
};
