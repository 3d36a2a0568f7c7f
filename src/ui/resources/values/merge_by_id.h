// Combining the arrays that several packages contribute to one value file, entry by entry.
#pragma once

class value;

// Merges the source array into the target array: an entry with an "id" updates the next target
// entry with that id (its "children" merged the same way, other members replaced), an entry
// without one goes before the next target entry that has an id, and entries whose id is not found
// are appended with all that follow them. A null target becomes an empty array; anything that is
// not an array on either side changes nothing more.
void merge_by_id(value& target, const value& source);
