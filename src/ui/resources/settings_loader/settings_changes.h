// Saving only what the program changed: a user's edit on disk that was not reloaded yet survives a
// save of other keys.
#pragma once

class value;

// The object on disk with the program's changes applied: every key whose value differs between
// loaded (what the layer last read from the file) and current (its values now) takes the current
// value, and keys the program erased are erased. Objects only; a non-object on disk counts as {}.
value apply_program_changes(const value& on_disk, const value& loaded, const value& current);
