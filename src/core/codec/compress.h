// LZ4 block compression, the counterpart of the LZ4 method of decompress_block.
#pragma once

#include <cstddef>
#include <string>

// Appends one raw LZ4 block (no frame) of the source, compressed at the default level. False, with
// the output unchanged, for a source above LZ4's input limit or when compression fails.
bool lz4_compress_block(const void* source, std::size_t source_length, std::string& out);
