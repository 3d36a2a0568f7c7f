// Process-wide debugging switches of the window layer. The application sets the first three from its
// settings of the same names; the last is set while the user types a secret.
#pragma once

#include <atomic>

// "log_input": key and character events reaching the key bindings are logged.
inline std::atomic<bool> log_input{false};
// "log_commands": every command text a window runs is logged.
inline std::atomic<bool> log_commands{false};
// "log_control_tree": control+alt with a left click logs the controls under the pointer.
inline std::atomic<bool> log_control_tree{false};
// Set while a password or passphrase is typed (askpass and credential prompts, password fields):
// logged input then hides the characters.
inline std::atomic<bool> secret_input{false};
