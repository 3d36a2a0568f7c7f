// Closing owned file descriptors; -1 marks a holder that owns none.
#pragma once

inline constexpr int invalid_handle = -1;

// Closes the descriptor and stores -1 in the holder; returns whether the close succeeded.
bool close_handle(int& handle);
// close_handle unless the holder already holds -1: the destructor of an owned descriptor.
bool close_handle_if_valid(int& handle);
