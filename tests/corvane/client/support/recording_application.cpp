/*
 * Builds tabs around counter pages, logging each request and keeping a pointer to each page for
 * the test.
 */
#include "corvane/client/support/recording_application.h"

#include "core/json/json_value.h"
#include "corvane/client/loop/repo_client_control.h"
#include "corvane/client/messages/repo_client_arguments.h"
#include "corvane/client/service/repository_service.h"
#include "corvane/client/support/counter_page.h"

namespace {

// A merge is named by its first path alone, so its list must not be empty.
std::string describe(const repo_client_arguments& arguments) {
    switch (arguments.kind()) {
    case repo_client_page_kind::welcome:
        return "welcome";
    case repo_client_page_kind::browse:
        return "browse " + std::get<browse_page_arguments>(arguments.payload).path;
    case repo_client_page_kind::merge:
        return "merge " + std::get<merge_page_arguments>(arguments.payload).paths[0];
    case repo_client_page_kind::preferences:
        return "preferences";
    }
    // Reached when the kind matches no case above.
    return "unknown";
}

} // namespace

SP<repo_client_control> recording_application::build_tab(const repo_client_arguments& arguments,
                                                         const value* state) {
    // The state is tested for null and not read, giving for example "build_tab welcome restored".
    log_.push_back("build_tab " + describe(arguments) + (state ? " restored" : ""));
    auto page = std::make_unique<counter_page>();
    // The pointer is taken before the tab takes ownership.
    built_pages.push_back(page.get());
    app_service_setup setup;
    setup.application = this;
    return SP<repo_client_control>(new repo_client_control({}, std::move(setup), std::move(page), nullptr));
}
