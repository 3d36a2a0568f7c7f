/*
 * Converts regions to and from a value array and a binary record. Reading a set goes region by
 * region through take_region, which appends what arrives in order and leaves the rest to
 * region_set_add. Both set readers replace the old contents and move the counter. Only the binary
 * form carries xpos.
 */
#include "text/buffer/regions/region_forms.h"

#include "core/codec/byte_stream.h"
#include "text/buffer/regions/region_ops.h"

#include <algorithm>
#include <bit>

value region_to_value(const text_region& r) {
    return value(value::array{value(r.a), value(r.b)});
}

value region_set_to_value(const std::vector<text_region>& v) {
    value::array out;
    out.reserve(v.size());
    for (const text_region& r : v)
        out.push_back(region_to_value(r));
    return value(std::move(out));
}

bool region_from_value(const value& v, text_region& out) {
    if (!v.is_array() || v.elements().size() != 2)
        return false;
    // Both numbers go to locals first, so a pair whose second element fails leaves out unchanged.
    int64_t a, b;
    if (!v.elements()[0].get_int64(a) || !v.elements()[1].get_int64(b))
        return false;
    out = make_region(a, b);
    return true;
}

namespace {

// Appends while the order allows, merges otherwise.
void take_region(region_set& s, const text_region& r) {
    // After (0, 5), a region (5, 8) is appended as it stands, while (3, 8) goes to region_set_add
    // and gives (0, 8).
    if (s.regions.empty() || region_begin(r) >= region_end(s.regions.back()))
        s.regions.push_back(r);
    else
        region_set_add(s, r);
}

} // namespace

bool region_set_from_value(region_set& s, const value& v) {
    if (!v.is_array())
        return false;
    ++s.counter;
    s.regions.clear();
    s.regions.reserve(v.elements().size());
    text_region r;
    for (const value& element : v.elements())
        if (region_from_value(element, r))
            take_region(s, r);
    return true;
}

// Each region takes 24 bytes: a, b and xpos.
constexpr size_t region_record_size = 24;

void region_vector_write(binary_output_stream& stream, const std::vector<text_region>& v) {
    // reserve is given the total size, so what the stream already holds counts too; two regions
    // add 4 + 48 = 52 bytes.
    stream.reserve(stream.size() + 4 + region_record_size * v.size());
    stream.write_u32(static_cast<uint32_t>(v.size()));
    for (const text_region& r : v) {
        stream.write_u64(static_cast<uint64_t>(r.a));
        stream.write_u64(static_cast<uint64_t>(r.b));
        stream.write_u64(std::bit_cast<uint64_t>(r.xpos));
    }
}

void region_vector_read(binary_input_stream& stream, std::vector<text_region>& v) {
    uint32_t count = 0;
    stream.read_u32(count);
    // The count comes from saved state: reserve only what the bytes left can back, and stop at the
    // end of the data. A region cut short still reads, its missing fields as zeros.
    v.clear();
    // With 56 bytes left and a count of 1000, room for 2 regions is reserved; the loop still reads
    // a third from the last 8 bytes, its b and xpos being 0.
    v.reserve(std::min<size_t>(count, stream.remaining() / region_record_size));
    for (uint32_t i = 0; i < count && stream.remaining() > 0; ++i) {
        uint64_t a = 0, b = 0, x = 0;
        stream.read_u64(a);
        stream.read_u64(b);
        stream.read_u64(x);
        v.push_back({static_cast<int64_t>(a), static_cast<int64_t>(b), std::bit_cast<double>(x)});
    }
}

void region_set_read(region_set& s, binary_input_stream& stream) {
    std::vector<text_region> v;
    region_vector_read(stream, v);
    ++s.counter;
    s.regions.clear();
    for (const text_region& r : v)
        take_region(s, r);
}
