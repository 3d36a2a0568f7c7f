// The Git Flow settings of a repository, as its dialog edits them.
#pragma once

#include "corvane/operations/commands/gitflow.h"
