// The two URL schemes the program reads through: "res://" + a resource path over the main resource
// loader, and "file://" + a file system path. Each holds a pointer to what it reads through and
// owns nothing.
#pragma once

#include "ui/resources/url/url_protocol.h"

class async_file_system;
class resource_loader;

class resource_protocol : public url_protocol {
public:
    explicit resource_protocol(resource_loader& loader) : loader_(loader) {}
    const char* scheme() const override { return "res://"; }
    bool read(substring url, inline_buffer& out, uint64_t limit) override;
    void read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) override;
    // Succeeds when a mounted folder holds the resource.
    bool real_path(substring url, inline_buffer& out) override;

private:
    resource_loader& loader_;
};

class file_protocol : public url_protocol {
public:
    explicit file_protocol(async_file_system& files) : files_(files) {}
    const char* scheme() const override { return "file://"; }
    bool read(substring url, inline_buffer& out, uint64_t limit) override;
    void read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) override;
    // The rest of the URL; always succeeds.
    bool real_path(substring url, inline_buffer& out) override;

private:
    async_file_system& files_;
};

// Points the global texture cache's reads at the URL registry, so that "res://" textures come from
// the packages.
void read_textures_through_urls();
// What the application's resource loader sets up once: "file://" over the file system, "res://"
// over the loader (the registry owns both from then on), and textures read through them.
void register_resource_url_protocols(async_file_system& files, resource_loader& loader);
