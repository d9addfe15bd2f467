#include "sdk/startup/IniFile.h"

#include "platform/File.h"
#include "platform/System.h"
#include "support/ScratchDirectory.h"

#include <gtest/gtest.h>

namespace {

TEST(IniFileTest, FindsTheFirstLineOfTheSectionThatHoldsTheKey)
{
    const std::string longest(1023 - 8, 'v');
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[setup]\nversion=1\nversion=2\n", "1"},
        {"[setup]\nversion=last line", "last line"},
        {"[setup]\r\nversion=1\r\n", "1"},
        {"[setup]\nversion = a=b \n", " a=b "},
        {"[setup]\nversion=\n", ""},
        {"[setup]\nxversion=2\nversion=3\n", "2"},
        {"[setup]\nnote=old version\nversion=3\n", "old version"},
        {"[setup]\n#version=1\n//version=2\nversion\n #version=3\n", "3"},
        {"version=0\n[setup] and more\n[other]\nversion=4\n", "4"},
        {" [setup]\nversion=1\n", std::nullopt},
        {"[setup]\ndomain=d\n", std::nullopt},
        {"", std::nullopt},
        {"[setup]\nversion=" + longest + "\r\n", longest},
        {"[setup]\nversion=" + longest + "v\nversion=next\n", "next"},
        {"[setup]\n#" + std::string(100000, ' ') + "version=hidden\nversion=5", "5"},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(findIniValue(text, "version"), value) << text.substr(0, 80);
}

TEST(IniFileTest, ReadsAFileWhateverItsDirectoryIsCalledOrGivesTheDefault)
{
    const ScratchDirectory directory;
    const std::filesystem::path folder = directory.Path() / std::filesystem::u8path("\xE7\x9B\x91\xE6\x8E\xA7");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(readIniValue(folder / "params.ini", "domain", "default"), "default");

    WriteWholeFile(directory / "params.ini", "[setup]\r\n" + std::string(9000, '\n') + "domain=region.test\r\n");
    std::filesystem::rename(directory / "params.ini", folder / "params.ini");
    EXPECT_EQ(readIniValue(folder / "params.ini", "domain", "default"), "region.test");
    EXPECT_EQ(readIniValue(folder / "params.ini", "version", "Unknown"), "Unknown");
}

TEST(IniFileTest, LiesBesideTheExecutableWhereverTheProcessWorks)
{
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    const std::filesystem::path executable = ExecutablePath();
    EXPECT_TRUE(executable.is_absolute());
    EXPECT_TRUE(std::filesystem::is_regular_file(executable));
    EXPECT_EQ(executable.stem(), "sdk_tests");
    EXPECT_EQ(iniFilePath(), executable.parent_path() / "params.ini");
}

} // namespace
