// Two-phase completion of I/O requests: the worker's phase, then a work item on the main queue.
#include "core/concurrency/io_request.h"

void basic_io_request::run(io_worker_context& context) {
    io_phase(context);
    context.main_queue->post(new basic_io_request_work_item(SP<basic_io_request>(this), context));
}

void basic_io_request_work_item::run() {
    request_->main_phase();
    request_.reset();
}

void result_helper::deliver(std::unique_ptr<result_helper> result, io_worker_context& context) {
    result->deliver_on_worker();
    context.main_queue->post(new main_work_item(std::move(result)));
}

void result_helper::main_work_item::run() {
    result_->deliver_on_main();
    result_.reset();
}
