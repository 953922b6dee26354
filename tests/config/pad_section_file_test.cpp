// The PAD section written into the configuration file, every other byte kept.
#include "config/pad_section_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "config/ini_reader.h"
#include "test_support.h"

namespace {

// Checks the PAD section writer at two levels: with_pad_section turns one string into another, and
// write_pad_section does the same to a file on disk. Every test feeds in the list below, whose
// order is the order of the lines written. The file tests also cover the .bak copy of the old
// contents and what happens when that copy cannot be made.
const std::vector<std::pair<std::string, std::string>> learned = {
    {"name", "Some Pad"}, {"a", "1"}, {"up", "hat0up"}};

// Binary mode keeps carriage returns, so comparisons are byte for byte. A file that cannot be
// opened reads as an empty string.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(PadSectionFile, ReplacesTheSectionKeepingEveryOtherByte) {
    const std::string section = "[PAD]\nname=Some Pad\na=1\nup=hat0up\n";
    // The section name matches in either case, and a replaced section runs up to the next header,
    // so the blank line before [KEYS] goes with it. New lines take the file's own line ends: after
    // \r\n input the section is written with \r\n too.
    const struct {
        const char* what;
        std::string before, after;
    } cases[] = {
        {"no section: appended", "[GENERAL]\nfont=1\n", "[GENERAL]\nfont=1\n" + section},
        {"no line end at the end", "[GENERAL]\nfont=1", "[GENERAL]\nfont=1\n" + section},
        {"an empty file", "", section},
        {"in the middle, in its place", "[GENERAL]\nx=1\n[pad]\na=3\nb=4\n\n[KEYS]\nk=v\n",
         "[GENERAL]\nx=1\n" + section + "[KEYS]\nk=v\n"},
        {"twice: the second one goes", "[PAD]\na=3\n[K]\nk=v\n[Pad]\nb=4\n",
         section + "[K]\nk=v\n"},
        {"a header indented with a tab is one", "[K]\n\t[PAD]\na=3\n", "[K]\n" + section},
        {"carriage returns and line feeds", "[GENERAL]\r\nx=1\r\n[PAD]\r\na=2\r\n",
         "[GENERAL]\r\nx=1\r\n[PAD]\r\nname=Some Pad\r\na=1\r\nup=hat0up\r\n"},
        {"a header's look-alike inside a value of many lines",
         "[K]\nlabel=<<<END\n[PAD]\nnot a key\nEND\n",
         "[K]\nlabel=<<<END\n[PAD]\nnot a key\nEND\n" + section},
        {"a comment, and a header indented with spaces, are no headers",
         "[K]\n; [PAD]\n  [PAD]\nk=v\n", "[K]\n; [PAD]\n  [PAD]\nk=v\n" + section},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(with_pad_section(c.before, learned), c.after) << c.what;
    }
}

TEST(PadSectionFile, WrittenFileReadsBackAndTheOldOneIsKept) {
    TempDir dir;
    const std::string before = "[GENERAL]\nemulation=linux\n[PAD]\nstart=7\n[KEYS]\nk=v\n";
    dir.write("my.ini", before);
    std::string path = dir.file("my.ini");
    ASSERT_TRUE(write_pad_section(path, learned));
    EXPECT_EQ(read_file(path + ".bak"), before);
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    EXPECT_STREQ(ini.FirstValue("PAD", "name", nullptr), "Some Pad");
    EXPECT_STREQ(ini.FirstValue("PAD", "up", nullptr), "hat0up");
    // The old start=7 is gone because the section is replaced, not merged with the learned keys.
    EXPECT_EQ(ini.FirstValue("PAD", "start", nullptr), nullptr);
    EXPECT_STREQ(ini.FirstValue("GENERAL", "emulation", nullptr), "linux");
    EXPECT_STREQ(ini.FirstValue("KEYS", "k", nullptr), "v");

    // A missing file is made with the section alone, and no backup.
    std::string fresh = dir.file("new.ini");
    ASSERT_TRUE(write_pad_section(fresh, learned));
    EXPECT_EQ(read_file(fresh), "[PAD]\nname=Some Pad\na=1\nup=hat0up\n");
    // access returns 0 for an existing path, so any other result means that no backup was made.
    EXPECT_NE(access((fresh + ".bak").c_str(), F_OK), 0);
}

TEST(PadSectionFile, AFileThatCannotBeWrittenStaysAsItWas) {
    TempDir dir;
    dir.write("my.ini", "[GENERAL]\nx=1\n");
    std::string path = dir.file("my.ini");
    // The backup's place is taken by a folder: not even root writes a file there.
    ASSERT_EQ(mkdir((path + ".bak").c_str(), 0700), 0);
    // The failure is reported on standard output, so capturing has to begin before the call.
    testing::internal::CaptureStdout();
    bool written = write_pad_section(path, learned);
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(written);
    EXPECT_NE(printed.find("The pad was not saved"), std::string::npos) << printed;
    EXPECT_EQ(read_file(path), "[GENERAL]\nx=1\n");
}

} // namespace
