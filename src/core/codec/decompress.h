// Undoing the program's two block compressions (zlib and LZ4) by method number.
#pragma once

#include <cstddef>

class inline_buffer;

// Method 0: a zlib stream; methods 1 and 2: an LZ4 block. False for a corrupt block, one that does
// not fit the destination, or another method (the destination is then untouched).
bool decompress_block(int method, const void* source, std::size_t source_length, void* destination,
                      std::size_t destination_capacity);

// Resizes the buffer to the size the record announced and decompresses into it. False unless the
// block decompresses to exactly that many bytes.
bool decompress_to_buffer(int method, const void* source, std::size_t source_length, inline_buffer& out,
                          std::size_t decompressed_size);
