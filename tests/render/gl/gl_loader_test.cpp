// The share group's loader: what a second window makes, alternating instance buffers, shelf packing
// into atlases, and textures mirrored from the texture cache (flipped, falling back to 1x, cleared
// when freed, kept while reloading).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/gl/gl_atlas.h"
#include "render/gl/gl_test_frame.h"
#include "render/support/texture_files.h"
#include "support/temp_dir.h"

namespace {

// The counting functions are plain function pointers for OpenGL and cannot carry state, so their
// counters and the real entry points live at file scope. The real pointers must be set before a
// counting function is called.
int generated_buffers = 0;
int generated_vertex_arrays = 0;
int created_shaders = 0;
PFNGLGENBUFFERSPROC real_gen_buffers = nullptr;
PFNGLGENVERTEXARRAYSPROC real_gen_vertex_arrays = nullptr;
PFNGLCREATESHADERPROC real_create_shader = nullptr;

void GLAPIENTRY counting_gen_buffers(GLsizei n, GLuint* names) {
    // One call can make several names, so the count rises by n and does not depend on how the
    // calls are grouped.
    generated_buffers += n;
    real_gen_buffers(n, names);
}
void GLAPIENTRY counting_gen_vertex_arrays(GLsizei n, GLuint* names) {
    generated_vertex_arrays += n;
    real_gen_vertex_arrays(n, names);
}
GLuint GLAPIENTRY counting_create_shader(GLenum stage) {
    ++created_shaders;
    return real_create_shader(stage);
}

// The texture's pixels as OpenGL holds them, bottom row first.
std::vector<uint32_t> texture_rows(uint32_t texture, int width, int height) {
    // The width and height must be those of the texture, since glGetTexImage writes the full
    // level. Pixels of four bytes leave no padding between rows at OpenGL's default pack
    // alignment.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    // The texture stays bound afterwards, so callers must not count on their earlier GL_TEXTURE_2D
    // binding.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Adds nothing to its base and only names the suite; the data and cache objects used below come
// from the base class.
class gl_loader : public test_support::gl_render_suite {};

TEST_F(gl_loader, a_second_window_of_the_group_makes_only_its_vertex_arrays) {
    // Each exchange installs a counter and keeps the real function in one step. This happens
    // before the second window's data is constructed, so both its constructor and init() are
    // counted.
    real_gen_buffers = std::exchange(gl::glGenBuffers, counting_gen_buffers);
    real_gen_vertex_arrays = std::exchange(gl::glGenVertexArrays, counting_gen_vertex_arrays);
    real_create_shader = std::exchange(gl::glCreateShader, counting_create_shader);
    generated_buffers = generated_vertex_arrays = created_shaders = 0;
    gl_render_data second(data->loader());
    std::string error;
    // The result is stored and not asserted at once, because a failed ASSERT returns from the test
    // and would leave the counting functions installed for the tests that follow.
    const bool initialised = second.init(error);
    gl::glGenBuffers = real_gen_buffers;
    gl::glGenVertexArrays = real_gen_vertex_arrays;
    gl::glCreateShader = real_create_shader;
    ASSERT_TRUE(initialised) << error;
    // OpenGL contexts in a share group share buffers and shaders but not vertex array objects, so
    // these three are the only objects the second window has to make for itself.
    EXPECT_EQ(generated_vertex_arrays, 3);
    EXPECT_EQ(generated_buffers, 0);
    EXPECT_EQ(created_shaders, 0);
    EXPECT_NE(second.strip_vertex_array(), data->strip_vertex_array());
    EXPECT_EQ(second.loader(), data->loader());
}

TEST_F(gl_loader, the_shared_buffers_have_their_sizes) {
    const gl_render_data_loader& loader = *data->loader();
    // Capacities are in bytes and are the starting values; uploading larger polygons raises them,
    // so they are read before any upload.
    EXPECT_EQ(loader.polygon_capacity, 512u);
    EXPECT_EQ(loader.index_capacity, 256u);
    const std::vector<float> strip = gl_strip_vertices();
    // 2064 bytes are 516 floats. Read in pairs, the first eight give the corners (0, 1), (0, 0),
    // (1, 1) and (1, 0) of the unit square.
    ASSERT_EQ(strip.size() * sizeof(float), 2064u);
    EXPECT_EQ(std::vector<float>(strip.begin(), strip.begin() + 8),
              (std::vector<float>{0, 1, 0, 0, 1, 1, 1, 0}));
    // The renderer never asks a buffer for its size, so the test looks the query up itself.
    const auto buffer_parameter =
        reinterpret_cast<PFNGLGETBUFFERPARAMETERIVPROC>(egl_proc_lookup("glGetBufferParameteriv"));
    ASSERT_NE(buffer_parameter, nullptr);
    // Texels of 16 bytes: 8192 glyphs of 3, 1024 rounded rectangles of 8, 1024 lines of 5.
    const GLint sizes[] = {8192 * 3 * 16, 1024 * 8 * 16, 1024 * 5 * 16, 128 * 16};
    // The sizes must be listed in the order of the loader's groups, as one index serves both. Both
    // buffers of a pair have the full size, so an upload has the same room whichever one is next.
    for (size_t group = 0; group < 4; ++group) {
        for (int pair = 0; pair < 2; ++pair) {
            const uint32_t buffer = loader.instance_groups[group].buffers[pair];
            ASSERT_NE(buffer, 0u);
            gl::glBindBuffer(GL_TEXTURE_BUFFER, buffer);
            GLint size = 0;
            buffer_parameter(GL_TEXTURE_BUFFER, GL_BUFFER_SIZE, &size);
            EXPECT_EQ(size, sizes[group]) << "group " << group << ", pair " << pair;
            EXPECT_NE(loader.instance_groups[group].textures[pair], 0u);
        }
    }
    gl::glBindBuffer(GL_TEXTURE_BUFFER, 0);
    GLint strip_size = 0;
    // The strip is a vertex buffer, so it is queried through GL_ARRAY_BUFFER and not through the
    // texture buffer target used above.
    gl::glBindBuffer(GL_ARRAY_BUFFER, loader.strip_buffer);
    buffer_parameter(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &strip_size);
    EXPECT_EQ(strip_size, 2064);
    // Leaves the polygon buffer bound in place of the strip, so a later write through
    // GL_ARRAY_BUFFER does not land in the shared strip.
    gl::glBindBuffer(GL_ARRAY_BUFFER, loader.polygon_buffer);
}

TEST_F(gl_loader, instance_uploads_alternate_between_the_two_buffers_of_a_group) {
    // Held by reference, so the check of next below sees the value after the uploads.
    const gl_instance_group& rects = data->loader()->instance_groups[size_t(gl_instance_kind::rects)];
    const float texels[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint32_t> bound;
    for (int i = 0; i < 3; ++i) {
        data->upload_rect_instances(texels, sizeof texels);
        GLint buffer = 0;
        // Asking for GL_TEXTURE_BUFFER returns the buffer bound to that target. The test relies on
        // each upload leaving the buffer it wrote bound.
        glGetIntegerv(GL_TEXTURE_BUFFER, &buffer);
        bound.push_back(static_cast<uint32_t>(buffer));
    }
    // Three uploads use buffers 0, 1 and 0, which leaves next at 1, the buffer the fourth would
    // take.
    EXPECT_EQ(bound, (std::vector<uint32_t>{rects.buffers[0], rects.buffers[1], rects.buffers[0]}));
    EXPECT_EQ(rects.next, 1);
    EXPECT_EQ(data->loader()->instance_groups[size_t(gl_instance_kind::glyphs)].next, 0)
        << "groups turn apart";
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(gl_loader, polygon_buffers_grow_to_exactly_what_is_needed) {
    // The element array binding belongs to the vertex array object, so the polygon vertex array
    // must be bound before indices are uploaded.
    gl::glBindVertexArray(data->polygon_vertex_array());
    // 100 points of two floats take 800 bytes, more than the initial 512. The capacity becomes 800
    // and is not rounded up to 1024.
    data->upload_polygon_vertices(std::vector<vec2>(100, vec2{1, 2}), 0);
    EXPECT_EQ(data->loader()->polygon_capacity, 800u);
    data->upload_polygon_vertices(std::vector<vec2>(10, vec2{1, 2}), 5);
    EXPECT_EQ(data->loader()->polygon_capacity, 800u) << "never shrunk";
    // 200 indices of two bytes take 400 bytes, past the initial 256, so the index buffer also
    // grows to the exact need.
    data->upload_polygon_indices(std::vector<uint16_t>(200, 0));
    EXPECT_EQ(data->loader()->index_capacity, 400u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(gl_loader, atlases_pack_images_on_shelves_from_the_top_down) {
    gl_atlas atlas(8);
    const std::vector<uint32_t> pixels(64, 0xFF112233);
    // The y values count from the bottom, so an image's y is its shelf's top less its own height.
    // The first shelf starts at 8 and gives 8 - 2 = 6, then 8 - 3 = 5. The second starts at 5 and
    // gives 3, then 2. The third starts at 2 and gives 1.
    const struct {
        int width, height;
        bool fits;
        int x, y;
    } cases[] = {
        {3, 2, true, 0, 6},  // the first shelf, at the top
        {4, 3, true, 3, 5},  // beside it; the shelf grows to 3
        {2, 2, true, 0, 3},  // too wide for the shelf: a new one below
        {6, 3, true, 2, 2},  // beside it; the shelf grows to 3
        {3, 3, false, 0, 0}, // no room beside it, and a shelf of 3 below would pass the bottom
        {6, 1, true, 0, 1},  // a lower shelf fits
        {3, 2, false, 0, 0}, // neither beside nor below
        {2, 1, true, 6, 1},  // the rest of the last shelf
    };
    // The order matters, as each case builds on the shelves left by those before it. A refused
    // image must leave them unchanged: 6x1 still lands at (0, 1) after 3x3 was turned away.
    for (const auto& c : cases) {
        int x = -1, y = -1;
        EXPECT_EQ(atlas.add(pixels.data(), c.width, c.height, x, y), c.fits) << c.width << "x" << c.height;
        if (c.fits) {
            EXPECT_EQ(x, c.x) << c.width << "x" << c.height;
            EXPECT_EQ(y, c.y) << c.width << "x" << c.height;
        }
    }
    // Row 6, column 2 is the right end of the first image's bottom row, as that image covers
    // columns 0 to 2 and rows 6 and 7.
    EXPECT_EQ(texture_rows(atlas.texture, 8, 8)[6 * 8 + 2], 0xFF112233u)
        << "the first image's pixels are in place";
}

TEST_F(gl_loader, a_full_atlas_makes_the_set_open_another_and_oversized_images_are_refused) {
    gl_atlas_set set(8);
    const std::vector<uint32_t> pixels(81, 0xFFFFFFFF);
    int x = -1, y = -1;
    // A side of 9 exceeds the atlas side of 8, and the returned texture name 0 marks the refusal.
    EXPECT_EQ(set.add(pixels.data(), 9, 1, x, y), 0u);
    EXPECT_TRUE(set.atlases().empty()) << "no atlas is made for an image that can never fit";
    // Fills the first atlas exactly, so even the single pixel added next has no room there. That
    // pixel opens the second atlas and goes to its top left corner, at y = 8 - 1 = 7.
    const uint32_t first = set.add(pixels.data(), 8, 8, x, y);
    EXPECT_NE(first, 0u);
    const uint32_t second = set.add(pixels.data(), 1, 1, x, y);
    EXPECT_NE(second, first);
    EXPECT_EQ(set.atlases().size(), 2u);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 7);
}

// A 2 x 2 image: top row red, bottom row blue.
const std::vector<uint32_t> two_rows = {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF};

TEST_F(gl_loader, uploads_flip_rows_and_fall_back_to_the_1x_image) {
    const uint32_t id = cache->create(2, 2, 2, true, two_rows.data());
    // The variant is passed by reference: it goes in as the wanted image and comes back as the one
    // found, so it is set again before the next request.
    int variant = 1;
    const gl_texture& record = data->texture_for(id, variant);
    EXPECT_EQ(variant, 0) << "only the 1x image exists";
    ASSERT_NE(record.name, 0u);
    EXPECT_EQ(record.width, 2);
    EXPECT_EQ(texture_rows(record.name, 2, 2),
              (std::vector<uint32_t>{0xFF0000FF, 0xFF0000FF, 0xFFFF0000, 0xFFFF0000}))
        << "OpenGL's first row is the image's bottom row";
    const uint32_t name = record.name;
    variant = 0;
    EXPECT_EQ(data->texture_for(id, variant).name, name) << "uploaded once per pixel buffer";
    cache->release(id);
    // The record of a released id is cleared when a frame starts, so this drops the texture before
    // the test ends.
    data->begin_frame(16, 16);
}

TEST_F(gl_loader, uploads_refuse_descriptions_whose_rows_do_not_hold_the_image) {
    // Row lengths shorter than a row would have OpenGL read past the pixels it was given.
    const std::vector<uint32_t> pixels(8, 0xFF00FF00);
    // The buffer holds 8 pixels, exactly two rows of 4. A row length of 0 is refused too, although
    // OpenGL itself would take it to mean the image's width; the negative sizes come with a valid
    // row length, so only the size can cause the refusal.
    const texture_pixels cases[] = {
        {pixels.data(), 4, 2, 0},
        {pixels.data(), 4, 2, 3},
        {pixels.data(), -1, 2, 4},
        {pixels.data(), 4, -2, 4},
    };
    for (const texture_pixels& c : cases) {
        gl_texture record;
        glGenTextures(1, &record.name);
        EXPECT_FALSE(upload_texture(record, c, GL_LINEAR))
            << c.width << "x" << c.height << " by " << c.row_length;
        // A refused upload leaves the record without a size, so it does not look like a filled
        // texture.
        EXPECT_EQ(record.width, 0);
    }
    gl_texture record;
    glGenTextures(1, &record.name);
    // With rows of 4 and a width of 3, pixels 0 to 2 and 4 to 6 are used and the last of each row
    // is skipped, which stays within the 8 given.
    EXPECT_TRUE(upload_texture(record, {pixels.data(), 3, 2, 4}, GL_LINEAR)) << "longer rows are fine";
    EXPECT_EQ(texture_rows(record.name, 3, 2), std::vector<uint32_t>(6, 0xFF00FF00));
}

TEST_F(gl_loader, a_freed_id_is_cleared_at_the_next_frame_and_a_reused_one_uploads_its_new_pixels) {
    const uint32_t id = cache->create(2, 2, 2, true, two_rows.data());
    int variant = 0;
    const uint32_t first_name = data->texture_for(id, variant).name;
    ASSERT_NE(first_name, 0u);
    // Releasing only marks the id as freed; its record remains usable, which the next line checks.
    cache->release(id);
    EXPECT_NE(data->texture_for(id, variant).name, 0u) << "kept until the frame starts";

    const std::vector<uint32_t> green(4, 0xFF00FF00);
    const uint32_t reused = cache->create(2, 2, 2, true, green.data());
    // The rest of the test needs the cache to hand out the same id again, so a different one ends
    // it here.
    ASSERT_EQ(reused, id);
    const gl_texture& record = data->texture_for(reused, variant);
    EXPECT_EQ(texture_rows(record.name, 2, 2), green)
        << "a new pixel buffer is uploaded before the frame starts";
    // The id is still on the freed list from the earlier release, so its record is cleared even
    // though a new image now uses it. This costs one more upload at the next draw, but the new
    // image is not lost.
    data->begin_frame(16, 16);
    EXPECT_EQ(data->loader()->textures[id].name, 0u) << "the frame start clears the freed id's record";
    EXPECT_NE(data->texture_for(reused, variant).name, 0u) << "and the next draw uploads again";
    cache->release(reused);
    data->begin_frame(16, 16);
}

TEST_F(gl_loader, ids_the_cache_never_handed_out_do_not_grow_the_records) {
    const size_t records = data->loader()->textures.size();
    int variant = 2;
    // An unknown id yields a record with name 0. Growing the records to reach it would mean about
    // four million entries for one bad id.
    EXPECT_EQ(data->texture_for(4000000, variant).name, 0u);
    EXPECT_EQ(data->loader()->textures.size(), records);
    // Called on the loader directly, since the cache never handed out this id and so could not
    // report it as freed.
    data->loader()->texture_freed(4000000);
    EXPECT_TRUE(data->loader()->freed.empty()) << "an id beyond the records was never uploaded";
}

TEST_F(gl_loader, a_reloading_texture_keeps_its_old_image_until_the_new_pixels_arrive) {
    test_support::temp_dir dir;
    test_support::stepping_reader reader;
    // The reader performs its reads only when run() is called, so the test decides how long the
    // texture stays without pixels.
    cache->set_url_reader(reader.function());
    const std::string path = dir / "image.png";
    test_support::write_file(path,
                             test_support::png_of(2, 2, [](unsigned, unsigned) { return 0xFFFF0000u; }));
    // Loading only queues the read; the pixels exist after the run() that follows, so the texture
    // must not be asked for before it.
    const uint32_t id = cache->load(path, nullptr, nullptr);
    reader.run();
    int variant = 0;
    const uint32_t name = data->texture_for(id, variant).name;
    ASSERT_NE(name, 0u);

    test_support::write_file(path,
                             test_support::png_of(2, 2, [](unsigned, unsigned) { return 0xFF0000FFu; }));
    // Rewriting the file has no effect on the texture by itself. The reload starts a new read,
    // which stays pending until the next run().
    cache->reload(path, nullptr, nullptr);
    // Asks for an image that does not exist, to show that the fallback to variant 0 also works
    // while a reload is pending.
    variant = 1;
    EXPECT_EQ(data->texture_for(id, variant).name, name) << "no pixels while reading: the old image stays";
    EXPECT_EQ(variant, 0);
    // The name alone could stay the same while its contents changed, so the pixels are read back
    // as well.
    EXPECT_EQ(texture_rows(name, 2, 2)[0], 0xFFFF0000u);
    reader.run();
    variant = 0;
    // This request is the first after the read has finished, and it is what uploads the new
    // pixels.
    const gl_texture& fresh = data->texture_for(id, variant);
    EXPECT_EQ(texture_rows(fresh.name, 2, 2)[0], 0xFF0000FFu);
    cache->release(id);
    // The reader is local to this test while the cache belongs to the suite, so the cache must let
    // go of the reader's function before the reader is destroyed.
    cache->set_url_reader({});
    data->begin_frame(16, 16);
}

} // namespace
