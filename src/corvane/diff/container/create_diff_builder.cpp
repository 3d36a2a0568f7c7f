// The builder of one changed file's body.
#include "corvane/diff/container/create_diff_builder.h"

#include "ui/builders/protocol/control_builder.h"
