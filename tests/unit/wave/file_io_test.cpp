#include <gtest/gtest.h>

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/wave/wave_bytes.h"
#include "wave/file_io.h"
#include "wave/output_file.h"

namespace {

using wave_test::Bytes;
using wave_test::ScratchFolder;

const Bytes kOldContent = {'o', 'l', 'd'};

// Checks that CreateNewFile creates a file only where nothing is, and that whatever is at the
// name already (a file, a folder, a link to a file, a link that leads nowhere) is refused with
// EEXIST and left as it was: no file is written through a link, none appears at a link's target.
TEST(CreateNewFile, CreatesOnlyWhereNothingIs) {
    ScratchFolder folder;
    const std::filesystem::path fresh = folder.path() / "fresh";
    std::FILE* file = wave::CreateNewFile(fresh);
    ASSERT_NE(nullptr, file) << wave::LastErrorText();
    EXPECT_EQ(3u, std::fwrite("new", 1, 3, file));
    std::fclose(file);
    EXPECT_EQ((Bytes{'n', 'e', 'w'}), wave_test::ReadFileBytes(fresh.string()));

    const std::filesystem::path existing = folder.path() / "existing";
    wave_test::WriteFileBytes(existing.string(), kOldContent);
    std::filesystem::create_directory(folder.path() / "folder");
    std::vector<std::filesystem::path> taken = {existing, folder.path() / "folder", fresh};
#ifndef _WIN32
    std::filesystem::create_symlink("existing", folder.path() / "link");
    std::filesystem::create_symlink("nowhere", folder.path() / "dangling");
    taken.push_back(folder.path() / "link");
    taken.push_back(folder.path() / "dangling");
#endif
    for (const std::filesystem::path& name : taken) {
        SCOPED_TRACE(name.string());
        errno = 0;
        EXPECT_EQ(nullptr, wave::CreateNewFile(name));
        EXPECT_EQ(EEXIST, errno);
    }
    EXPECT_EQ(kOldContent, wave_test::ReadFileBytes(existing.string()));
#ifndef _WIN32
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "dangling"));
#endif
}

// Checks the temporary file's name: the path, a dot, 16 hexadecimal digits of random bits and
// ".tmp"; two outputs open at once for one path get two names.
TEST(OutputFileTemporary, NameIsThePathWithRandomBits) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    std::string error;
    wave::OutputFile first;
    wave::OutputFile second;
    ASSERT_TRUE(first.Open(path, &error)) << error;
    ASSERT_TRUE(second.Open(path, &error)) << error;
    const std::vector<std::string> names = folder.Names();
    ASSERT_EQ(2u, names.size());
    EXPECT_NE(names[0], names[1]);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        ASSERT_EQ(std::string("out.wav.").size() + 16 + 4, name.size());
        EXPECT_EQ(0u, name.rfind("out.wav.", 0));
        EXPECT_EQ(".tmp", name.substr(name.size() - 4));
        for (std::size_t i = 8; i < 24; ++i) EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(name[i]))) << i;
    }
    first.Abandon();
    second.Abandon();
    EXPECT_TRUE(folder.Names().empty());
}

}  // namespace
