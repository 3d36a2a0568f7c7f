/*
 * Returns a comparison and a hash together; both must agree on equal names.
 */
#include "ui/resources/volumes/name_order.h"

#include "core/memory/hash.h"

name_order nocase_name_order() {
    return {compare_nocase_fn, substring_hash_nocase};
}
