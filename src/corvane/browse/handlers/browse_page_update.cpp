// The browse page's update: one message visited by the handler of its kind, then the after-step
// that keeps the file views in line with the page.
#include "corvane/browse/handlers/commit_updates.h"
#include "corvane/browse/handlers/effect_updates.h"
#include "corvane/browse/handlers/file_view_updates.h"
#include "corvane/browse/handlers/git_command_updates.h"
#include "corvane/browse/handlers/history_row_updates.h"
#include "corvane/browse/handlers/merge_and_submodule_updates.h"
#include "corvane/browse/handlers/navigation_updates.h"
#include "corvane/browse/handlers/ref_visibility_updates.h"
#include "corvane/browse/handlers/repository_updates.h"
#include "corvane/browse/handlers/saved_state_updates.h"
#include "corvane/browse/model/browse_page.h"
#include "corvane/browse/model/browse_page_update_after_step.h"
#include "corvane/browse/model/browse_page_update_call.h"

#include <type_traits>
#include <utility>
#include <variant>

void browse_page::update(browse_page_changes* changes, std::vector<app_effect>* effects,
                         browse_page_post post, browse_page_message&& message) {
    browse_page_changes unrecorded;
    browse_page_changes& record = changes ? *changes : unrecorded;
    std::vector<browse_page_message> follow_ups;
    const browse_page_update_call call{record, effects, post, follow_ups};
    browse_page_message handled = std::move(message);
    // Overload resolution picks the handler of the record's kind; a kind without one is a compile
    // error here.
    const after_step next = std::visit(
        [&](auto& m) {
            if constexpr (std::is_void_v<decltype(handle_message(*this, call, m))>) {
                handle_message(*this, call, m);
                return after_step::run;
            } else {
                return handle_message(*this, call, m);
            }
        },
        handled.payload);
    if (next == after_step::run)
        run_update_after_step(*this, record);
    // The loop handles them after this message, as any message posted now.
    if (post)
        for (browse_page_message& follow_up : follow_ups)
            post(std::move(follow_up));
}
