/*
 * Creates the parent folders and a new archive, then writes the members in the order given. Each
 * member is opened, written and closed before the next one starts.
 */
#include "ui/resources/support/zip_writer.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <filesystem>

namespace resources_test {

void write_zip(const std::string& path, const std::vector<zip_fixture_member>& members) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    zipFile archive = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(archive, nullptr) << path;
    for (const zip_fixture_member& member : members) {
        zip_fileinfo info{};
        // The fields run from seconds to year, and months count from 0, so 2 is March.
        info.tmz_date = {30, 20, 10, 5, 2, 2024};
        const int method = member.stored ? 0 : Z_DEFLATED;
        ASSERT_EQ(zipOpenNewFileInZip64(archive, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        method, Z_DEFAULT_COMPRESSION, 0),
                  ZIP_OK)
            << member.name;
        ASSERT_EQ(
            zipWriteInFileInZip(archive, member.content.data(), static_cast<unsigned>(member.content.size())),
            ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(archive), ZIP_OK);
    }
    // Closing writes the central directory, without which readers could not find the members.
    ASSERT_EQ(zipClose(archive, nullptr), ZIP_OK);
}

} // namespace resources_test
