// Creating a fresh temporary file beside a target under a name no one else holds.
#pragma once

#include "core/text/substring.h"

#include <cstdint>
#include <functional>
#include <string>

// The bare file name of one attempt.
using temporary_name_fn = std::function<std::string(int attempt)>;

// Tries the names of attempts 0 to attempts - 1 in the target's folder (beside a bare relative
// name), each created only when it does not exist yet and never through a symbolic link, with the
// permission bits mode. Returns the open descriptor and its path in temporary; -1 with error set
// otherwise: EEXIST when every name was taken, the folder's refusal when it takes no new file.
int create_temporary_beside(substring target, int attempts, uint32_t mode, const temporary_name_fn& name,
                            std::string& temporary, int& error);

// ".velv<hex>.tmp" with a random value, so that no one can take the names ahead of us.
std::string random_temporary_name(int attempt);
