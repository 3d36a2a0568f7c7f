// Temporary: the hunk box's actions object, now landed, in place of the stand-in.
#pragma once

#include "corvane/diff/hunk/hunk_actions_handler.h"
