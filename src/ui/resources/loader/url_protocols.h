// The two URL schemes the application reads files through: "file://" over the file system and
// "res://" over the main resource loader. Each only points at what it reads through.
#pragma once

#include "ui/resources/url/url_protocol.h"

class async_file_system;
class resource_loader;

class file_protocol final : public url_protocol {
public:
    explicit file_protocol(async_file_system& files) : files_(files) {}

    const char* scheme() const override { return "file://"; }
    bool read(substring url, inline_buffer& out, uint64_t limit) override;
    void read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) override;
    // The rest of the URL, whether or not a file is there.
    bool real_path(substring url, inline_buffer& out) override;

private:
    async_file_system& files_;
};

class resource_protocol final : public url_protocol {
public:
    explicit resource_protocol(resource_loader& resources) : resources_(resources) {}

    const char* scheme() const override { return "res://"; }
    bool read(substring url, inline_buffer& out, uint64_t limit) override;
    void read_async(substring url, std::unique_ptr<read_file_callback> callback, uint64_t limit) override;
    // Only when a mounted folder holds the resource.
    bool real_path(substring url, inline_buffer& out) override;

private:
    resource_loader& resources_;
};

// Points the texture cache's reads at the URL registry.
void read_textures_through_urls();
