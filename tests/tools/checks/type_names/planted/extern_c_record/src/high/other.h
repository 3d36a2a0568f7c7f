/*
 * Makes c_record a typedef of an unnamed struct, where low/shapes.h has a struct tag.
 */
#pragma once

extern "C" {
typedef struct {
    int b;
} c_record;
}
