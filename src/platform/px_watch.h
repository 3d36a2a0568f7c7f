// File watching: reports the directories below a watched folder whose entries changed, so that a
// client rescans them. Main thread only.
#pragma once

class async_file_system;

// One watch over a directory (and its subtree). Opaque; released by px_watch_stop.
struct px_watch_t;

// Kind 0 (px_watch_changed): an entry directly inside path was added, removed, moved or written;
// rescan that directory. Kind 1 (px_watch_rescan): rescan path and everything below it. Paths are
// in the internal form and start with the watched root (or an advised link's own path).
// A plain function and user pointer: the watch is a C-shaped platform call; file-system clients
// wrap it.
using px_watch_callback = void (*)(const char* path, int kind, void* user_data);

inline constexpr int px_watch_changed = 0;
inline constexpr int px_watch_rescan = 1;

// The flags of px_watch_advise_subdir when the caller has not looked them up: the entry is stat'ed
// without following links first.
inline constexpr unsigned px_watch_flags_unknown = 0xFFFFFFFFu;

// Watches path, with every directory below it when recursive. file_system serves the lookups of
// px_watch_advise_subdir. Null when the directory cannot be watched at all (it does not exist, is no
// directory, or cannot be read). Changes arrive on the main thread, coalesced over a short window.
px_watch_t* px_watch_directory(const char* path, bool recursive, async_file_system* file_system,
                               px_watch_callback callback, void* user_data);

// A client that meets a directory entry during its scan passes it here with its file_info flags
// (or px_watch_flags_unknown): a symbolic link to a directory inside the watched tree is then watched
// too, its changes reported under the link's own path. Links that lead out of the watched roots are
// never followed. Nothing happens for a null or stopped watch.
void px_watch_advise_subdir(px_watch_t* watch, const char* path, unsigned flags);

// Stops the watch and releases the caller's reference; no callback is called afterwards, also not
// by timers already scheduled. Null is ignored. May be called from inside the callback.
void px_watch_stop(px_watch_t* watch);

// True while some part of the watched tree is polled instead of notified (the system's watch limit
// was reached), so that a view can say its updates may come late.
bool px_watch_is_polling(const px_watch_t* watch);
