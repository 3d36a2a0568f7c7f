// Where load errors of settings and other resource files go to be shown: the text engine's
// notification manager implements it. One may be installed for the whole process.
#pragma once

#include "core/text/substring.h"

class notification_target {
public:
    virtual ~notification_target() = default;
    // Any thread.
    virtual void errorMessage(substring text) = 0;
};

// Null until one is installed.
notification_target* process_notification_target();
void set_process_notification_target(notification_target* target);
