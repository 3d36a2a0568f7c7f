// Reads of memory-mapped files that survive the file shrinking underneath: touching a page past
// the new end raises a bus error, which the guard turns into a failed step.
#pragma once

namespace ostrel {

// Runs step(context). Returns false, with the step abandoned where it was, when it touched a
// missing page of [begin, end). The step must not create objects with destructors (its state
// lives in the context, owned by the caller), since an abandoned step does not unwind. A bus
// error outside the range, or on a thread without an active guard, goes to the handler that
// was there before.
bool run_mapped_read(const void* begin, const void* end, void (*step)(void* context), void* context);

} // namespace ostrel
