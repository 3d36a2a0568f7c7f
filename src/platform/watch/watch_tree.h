// Keeping a watched tree under notification: the walk that adds a watch per directory, the events
// turned into coalesced directory reports, bursts, existence checks and the polling fallback when
// the system's watch limit is reached. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "platform/watch/watch_hub.h"

struct watch_dir;

enum class watch_start_result { started, missing, failed };

// Puts the record's tree under notification (the record must have its owner, paths and recursive
// flag). missing: the root is no directory; failed: it cannot be watched, errno says why (the
// record stays closed).
watch_start_result watch_start(watch_dir& record);
// Ends notification for the record; it reports nothing afterwards.
void watch_close(watch_dir& record);
// One loop turn's events.
void watch_handle_events(std::vector<watch_event>& events);
// "filesystem notifications: access denied listening to " and friends.
void watch_log_error(int error, const std::string& path);
