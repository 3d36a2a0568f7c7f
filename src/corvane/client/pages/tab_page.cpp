/*
 * Gives pages that need nothing loaded an empty default subscription.
 */
#include "corvane/client/pages/tab_page.h"

repository_subscription tab_page::subscriptions(const page_posts&) {
    return {};
}
