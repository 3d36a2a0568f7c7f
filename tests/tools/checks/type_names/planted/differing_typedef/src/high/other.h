/*
 * Makes lib_handle name _other_handle, where low/shapes.h has _lib_handle.
 */
#pragma once

typedef struct _other_handle lib_handle;
