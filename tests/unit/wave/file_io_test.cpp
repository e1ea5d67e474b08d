#include <gtest/gtest.h>

#include <algorithm>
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

// Checks the temporary file's name: a dot, the output's name, ".lfxhost-" and 16 hexadecimal
// digits of random bits; two outputs open at once for one path get two names, and each is one
// IsTemporaryName knows.
TEST(OutputFileTemporary, NameIsThePathWithRandomBits) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    const std::string prefix = ".out.wav.lfxhost-";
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
        ASSERT_EQ(prefix.size() + 16, name.size());
        EXPECT_EQ(0u, name.rfind(prefix, 0));
        for (std::size_t i = prefix.size(); i < name.size(); ++i) {
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(name[i]))) << i;
        }
        EXPECT_TRUE(wave::IsTemporaryName(name, "out.wav"));
    }
    first.Abandon();
    second.Abandon();
    EXPECT_TRUE(folder.Names().empty());
}

// Checks that Open lists the files beside the output named as its temporaries (with their sizes,
// in name order) but not its own temporary, another output's, near misses or a folder; and that
// neither Commit nor Abandon touches them.
TEST(OutputFileTemporary, LeftoversAreListedAndKept) {
    ScratchFolder folder;
    const std::string path = folder.File("out.wav");
    const struct {
        const char* name;
        std::size_t bytes;
        bool listed;
    } planted[] = {
        {".out.wav.lfxhost-0123456789ABCDEF", 1234, true},
        {".out.wav.lfxhost-FFFFFFFFFFFFFFFF", 0, true},
        {".other.wav.lfxhost-0123456789ABCDEF", 5, false},
        {".out.wav.lfxhost-0123456789ABCDE", 5, false},
        {".out.wav.lfxhost-0123456789ABCDEF0", 5, false},
        {".out.wav.lfxhost-00000000000000ff", 5, false},
        {"out.wav.lfxhost-0123456789ABCDEF", 5, false},
        {"out.wav.0123456789ABCDEF.tmp", 5, false},
    };
    std::vector<std::string> kept;
    std::vector<std::string> expected;
    for (const auto& file : planted) {
        wave_test::WriteFileBytes(folder.File(file.name), Bytes(file.bytes, 'x'));
        kept.push_back(file.name);
        if (file.listed) {
            std::string line = file.name;
            line += ' ';
            line += std::to_string(file.bytes);
            expected.push_back(line);
        }
    }
    std::filesystem::create_directory(folder.path() / ".out.wav.lfxhost-00000000000000AA");
    kept.push_back(".out.wav.lfxhost-00000000000000AA");
    std::sort(kept.begin(), kept.end());
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "commit" : "abandon");
        std::string error;
        wave::OutputFile output;
        ASSERT_TRUE(output.Open(path, &error)) << error;
        std::vector<std::string> listed;
        for (const wave::LeftoverFile& file : output.leftovers()) {
            EXPECT_EQ(folder.path(), file.path.parent_path());
            listed.push_back(file.path.filename().string() + " " + std::to_string(file.bytes));
        }
        EXPECT_EQ(expected, listed);
        if (commit) {
            ASSERT_TRUE(output.Commit(&error)) << error;
        } else {
            output.Abandon();
        }
        std::vector<std::string> names = folder.Names();
        names.erase(std::remove(names.begin(), names.end(), "out.wav"), names.end());
        EXPECT_EQ(kept, names);
    }
    EXPECT_EQ(Bytes(1234, 'x'), wave_test::ReadFileBytes(folder.File(".out.wav.lfxhost-0123456789ABCDEF")));
}

}  // namespace
