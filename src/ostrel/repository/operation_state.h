// Where HEAD points and whether a merge, cherry-pick, revert or rebase is under way, read from
// the small files git keeps in the git directory. The reload calls each reader only when its
// file changed; missing or malformed files give empty values, never an error.
#pragma once

#include "ostrel/io/file_system.h"
#include "ostrel/layout/repository_files.h"
#include "ostrel/objects/object_id.h"
#include "ostrel/refs/refs.h"
#include "ostrel/repository/repository_records.h"

#include <vector>

namespace ostrel {

// "MERGE_MSG", byte for byte; empty when absent or unreadable.
void read_merge_message(file_system& fs, const repository_paths& paths, operation_state& operation);

// Resolves "HEAD" into operation.head and operation.head_id; `head_files` is emptied and then
// receives every file read. A symbolic ref may end in the packed refs stamped `packed_stamp`.
void resolve_head(file_system& fs, const repository_paths& paths, const packed_refs& packed,
                  const file_stat& packed_stamp, operation_state& operation,
                  std::vector<tracked_file>& head_files);

// The 40-digit lines of "MERGE_HEAD", in file order.
void read_merge_heads(file_system& fs, const repository_paths& paths, operation_state& operation);

// "CHERRY_PICK_HEAD", "REVERT_HEAD" or "REBASE_HEAD" into its record and id.
void resolve_operation_head(file_system& fs, const repository_paths& paths, const packed_refs& packed,
                            const file_stat& packed_stamp, const char* name, ref_target& record,
                            object_id& id);

// Whether the last non-empty line of "rebase-merge/done" starts with "break".
void read_rebase_break_pending(file_system& fs, const repository_paths& paths, operation_state& operation);

} // namespace ostrel
