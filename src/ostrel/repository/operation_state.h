// Where HEAD points and whether a merge, cherry-pick, revert or rebase is under way, read from
// the small files git keeps in the git directory. The reload calls each reader only when its
// file changed; missing or malformed files give empty values, never an error.
#pragma once

#include "ostrel/objects/object_id.h"
#include "ostrel/layout/repository_files.h"

namespace ostrel {

class repository;

// "MERGE_MSG", byte for byte; empty when absent or unreadable.
void read_merge_message(repository& repo);

// Empties head_files and resolves "HEAD" into head and head_id, recording every file read.
void resolve_head(repository& repo);

// The 40-digit lines of "MERGE_HEAD", in file order.
void read_merge_heads(repository& repo);

// "CHERRY_PICK_HEAD", "REVERT_HEAD" or "REBASE_HEAD" into its record and id.
void resolve_operation_head(repository& repo, const char* name, ref_target& record, object_id& id);

// Whether the last non-empty line of "rebase-merge/done" starts with "break".
void read_rebase_break_pending(repository& repo);

} // namespace ostrel
