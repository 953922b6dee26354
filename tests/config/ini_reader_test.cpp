#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class IniReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + "ini_reader_XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer with a terminating
        // zero.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        ASSERT_NE(mkdtemp(buffer.data()), nullptr);
        dir = buffer.data();
        path = dir + "/test.ini";
    }
    void TearDown() override {
        // The file goes first because rmdir removes only empty directories. Some tests write no
        // file; the failing remove is then ignored.
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }

    // Binary mode and an explicit size let carriage returns and zero bytes reach the file
    // unchanged. A failing ASSERT leaves only this helper, not the test that called it.
    void Write(const std::string& content) {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(content.data(), 1, content.size(), file), content.size());
        ASSERT_EQ(std::fclose(file), 0);
    }

    std::string dir;
    std::string path;
};

// All values of section/key as strings; empty when the key is not found.
std::vector<std::string> Values(const IniReader& ini, const char* section, const char* key) {
    std::list<const char*> found;
    std::vector<std::string> result;
    if (!ini.AllValues(section, key, found))
        return result;
    for (const char* v : found)
        result.push_back(v);
    return result;
}

// A key that is present without a value is written {""}, one empty string. That differs from {},
// which demands that the lookup fails.
struct Lookup {
    const char* section;
    const char* key;
    std::vector<std::string> values; // empty: the key must not be found
};

struct FileCase {
    const char* what;
    std::string content;
    std::vector<Lookup> lookups;
};

// std::string from a literal that may hold zero bytes.
template <size_t N> std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

// Keys belong to the latest valid header. In "header rules" the line "[open" has no closing
// bracket and is ignored, so k=1 stays in the nameless section; "[]" names that same section
// again, and k=6 joins it, giving {"1", "6"}. A byte-order mark makes "[s]" an ordinary line
// without an equals sign, so the header is lost and k also lands in the nameless section.
TEST_F(IniReaderTest, ParsesFilesAsSpecified) {
    // Only tabs are trimmed; spaces belong to names and values, so "a = b" has the key "a " and
    // the value " b". In the tag form the closing line matches without regard to case, and the one
    // line end before it is dropped: "line two", an empty line and "end" leave a value ending in a
    // single line end. In "line ends after [" the text k=2 is swallowed as the name of a header
    // that is never closed, and so it is no key.
    const std::vector<FileCase> cases = {
        {"space is no blank",
         "[s]\na = b\nrows = 3\n",
         {{"s", "a ", {" b"}}, {"s", "a", {}}, {"s", "rows ", {" 3"}}, {"s", "rows", {}}}},
        {"tabs around key and value are trimmed",
         "[s]\nkey\t=\t\tvalue\t\t\nin side=x y\n",
         {{"s", "key", {"value"}}, {"s", "in side", {"x y"}}}},
        {"value of one space and empty values",
         "[s]\nvalue= \nempty=\ntabs=\t\t\n",
         {{"s", "value", {" "}}, {"s", "empty", {""}}, {"s", "tabs", {""}}}},
        {"header indented with spaces is ignored",
         "[first]\na=1\n  [second]\nb=2\n",
         {{"first", "b", {"2"}}, {"second", "b", {}}}},
        {"header indented with tabs is read",
         "[first]\na=1\n\t[second]\nb=2\n",
         {{"second", "b", {"2"}}, {"first", "b", {}}}},
        {"spaces in a header are kept, tabs are not",
         "[ x ]\nk=1\n[\ty\t\t]\nk=2\n",
         {{" x ", "k", {"1"}}, {"x", "k", {}}, {"y", "k", {"2"}}}},
        {"names fold A-Z only",
         "[General]\nKey=1\n[GENERAL]\nKEY=2\n[\xC4]\nk=3\n",
         {{"gEnErAl", "kEy", {"1", "2"}}, {"\xC4", "K", {"3"}}, {"\xE4", "k", {}}}},
        {"repeated keys and sections keep file order",
         "[s]\nkey=a\nkey=b\nkey=c\n[t]\nkey=x\n[s]\nkey=d\nother=e\n",
         {{"s", "key", {"a", "b", "c", "d"}}, {"t", "key", {"x"}}, {"s", "other", {"e"}}}},
        {"keys before the first header",
         "k=top\n[s]\nk=in\n",
         {{"", "k", {"top"}}, {"s", "k", {"in"}}}},
        {"header rules",
         "[open\nk=1\n[a]junk=2\nk=3\n[b]c]\nk=4\n[d=e]\nk=5\n[]\nk=6\n",
         {{"", "k", {"1", "6"}},
          {"a", "k", {"3"}},
          {"a", "junk", {}},
          {"b", "k", {"4"}},
          {"d=e", "k", {"5"}}}},
        {"line ends after [ are skipped like tabs",
         "[s]\n[\r\n\tnext line]\nk=1\n[\nk=2\n[\t\n]\nk=3\n",
         {{"next line", "k", {"1"}}, {"", "k", {"3"}}, {"s", "k", {}}}},
        {"key line rules",
         "[s]\nnoequals\n=value\nk=a=b\n\t\tindented=1\nlast",
         {{"s", "k", {"a=b"}},
          {"s", "indented", {"1"}},
          {"s", "noequals", {}},
          {"s", "last", {}},
          {"s", "", {}}}},
        {"comments only at the start of an entry",
         "; c=1\n# d=2\n[s]\n\t;x=1\nk=v ; not a comment\nh=#1#\n ;y=2\n",
         {{"", "; c", {}},
          {"", "# d", {}},
          {"s", ";x", {}},
          {"s", "k", {"v ; not a comment"}},
          {"s", "h", {"#1#"}},
          {"s", " ;y", {"2"}}}},
        {"CRLF line ends",
         "[s]\r\nk=v\r\nj=\r\n[t]\r\nk=w\r\n",
         {{"s", "k", {"v"}}, {"s", "j", {""}}, {"t", "k", {"w"}}}},
        {"CR line ends", "[s]\rk=v\rj=w", {{"s", "k", {"v"}}, {"s", "j", {"w"}}}},
        {"byte-order mark belongs to the first line",
         "\xEF\xBB\xBF[s]\nk=v\n",
         {{"", "k", {"v"}}, {"s", "k", {}}}},
        {"byte-order mark before a key",
         "\xEF\xBB\xBFk=v\n",
         {{"", "\xEF\xBB\xBFk", {"v"}}, {"", "k", {}}}},
        {"zero byte ends the text",
         Bytes("[s]\nk=ab\0cd\nj=1\n[t]\nk=2\n"),
         {{"s", "k", {"ab"}}, {"s", "j", {}}, {"t", "k", {}}}},
        {"zero byte after a line end",
         Bytes("[s]\nk=v\n\0j=1\n"),
         {{"s", "k", {"v"}}, {"s", "j", {}}}},
        {"entries ending at the end of the text",
         "[s]\na=1\t\nb=2\n[t]\nk=",
         {{"s", "a", {"1"}}, {"s", "b", {"2"}}, {"t", "k", {""}}}},
        {"value at the very end", "[s]\nk=last", {{"s", "k", {"last"}}}},
        {"header at the very end", "k=1\n[s]", {{"", "k", {"1"}}}},
        {"tag form",
         "[s]\ntext=<<<END\nline one\n\tline two\n\nend\nafter=1\n",
         {{"s", "text", {"line one\n\tline two\n"}}, {"s", "after", {"1"}}}},
        {"tag line must equal the whole line",
         "t=<<<EOT\nEOT \nEOTX\n EOT\nEOT\t\nEoT\nn=1",
         {{"", "t", {"EOT \nEOTX\n EOT\nEOT\t"}}, {"", "n", {"1"}}}},
        {"tag form keeps CRLF between lines",
         "t=<<<EOT\r\na\r\nb\r\nEOT\r\nn=1\r\n",
         {{"", "t", {"a\r\nb"}}, {"", "n", {"1"}}}},
        {"tag form keeps mixed line ends", "t=<<<EOT\na\r\rb\nEOT\n", {{"", "t", {"a\r\rb"}}}},
        {"tag with spaces and trailing tab",
         "t=<<< end mark\t\nx\n end mark\n",
         {{"", "t", {"x"}}}},
        {"tag closed on the next line gives an empty value",
         "t=<<<EOT\nEOT\nn=1",
         {{"", "t", {""}}, {"", "n", {"1"}}}},
        {"tag closed at the end of the text", "t=<<<EOT\nabc\nEOT", {{"", "t", {"abc"}}}},
        {"unterminated tag stops parsing",
         "[s]\nbefore=1\nt=<<<EOT\na\nb\n[t]\nafter=2\n",
         {{"s", "before", {"1"}}, {"s", "t", {}}, {"t", "after", {}}}},
        {"tag on the last line", "before=1\nt=<<<EOT", {{"", "before", {"1"}}, {"", "t", {}}}},
        {"empty tag is never closed, not even by an empty line",
         "before=1\nt=<<<\na\n\nb\n\nafter=2\n",
         {{"", "before", {"1"}}, {"", "t", {}}, {"", "after", {}}}},
        {"two less-than signs are a plain value",
         "t=<<\nn=1\n",
         {{"", "t", {"<<"}}, {"", "n", {"1"}}}},
        {"only blanks", "\t\r\n\n\t", {{"", "", {}}}},
    };

    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Write(c.content);
        // A new reader for each row keeps keys of the previous row from answering a lookup that
        // should fail.
        IniReader ini;
        ASSERT_EQ(ini.Load(path.c_str()), 0);
        for (const Lookup& l : c.lookups) {
            SCOPED_TRACE(std::string("[") + l.section + "] " + l.key);
            EXPECT_EQ(Values(ini, l.section, l.key), l.values);
            // FirstValue must agree with AllValues: it gives the front of the list, or the default
            // where the list is empty. A value that is present but empty therefore gives "" and
            // not the default.
            const char* first = ini.FirstValue(l.section, l.key, "default");
            // Constructing a std::string from a null pointer is undefined, so the test stops here
            // if there is none.
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(std::string(first), l.values.empty() ? "default" : l.values.front());
        }
    }
}

TEST_F(IniReaderTest, ValuesPointIntoOneCopyOfTheFile) {
    Write("[s]\na=1\nb=2\n");
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    const char* a = ini.FirstValue("s", "a", nullptr);
    const char* b = ini.FirstValue("s", "b", nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The file is "[s]", "a=1" and "b=2", each with a line end. The value of a is at offset 6 and
    // that of b at 10, so the distance is 4 only if both pointers lead into one buffer laid out
    // like the file.
    EXPECT_EQ(b - a, 4);
}

TEST_F(IniReaderTest, AllValuesAppendsOrLeavesTheListAlone) {
    Write("[s]\nkey=a\nkey=b\n");
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);

    // The list starts with an entry of its own: AllValues must add behind it and not clear it. The
    // names are given in upper case to show that lookups ignore case.
    std::list<const char*> list = {"x"};
    EXPECT_TRUE(ini.AllValues("S", "KEY", list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()),
              (std::vector<std::string>{"x", "a", "b"}));

    // One list serves all the failing lookups, so a change made by any of them is seen in the
    // final check.
    std::list<const char*> untouched = {"x"};
    EXPECT_FALSE(ini.AllValues("s", "missing", untouched));
    EXPECT_FALSE(ini.AllValues("missing", "key", untouched));
    EXPECT_FALSE(ini.AllValues(nullptr, "key", untouched));
    EXPECT_FALSE(ini.AllValues("s", nullptr, untouched));
    ASSERT_EQ(untouched.size(), 1u);
    EXPECT_STREQ(untouched.front(), "x");
}

TEST_F(IniReaderTest, NullNamesGiveTheDefault) {
    Write("[s]\nkey=a\n");
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    EXPECT_STREQ(ini.FirstValue(nullptr, "key", "def"), "def");
    EXPECT_STREQ(ini.FirstValue("s", nullptr, "def"), "def");
    // The default is handed back as it is, even when it is null, so a caller can use null to
    // detect a missing key.
    EXPECT_EQ(ini.FirstValue("s", "missing", nullptr), nullptr);
    EXPECT_EQ(ini.FirstValue("missing", "key", nullptr), nullptr);
}

TEST_F(IniReaderTest, EmptyFileLoadsWithNothingInIt) {
    Write("");
    IniReader ini;
    // An empty file is a successful load, unlike a missing one, which gives -3.
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    EXPECT_EQ(ini.FirstValue("", "", nullptr), nullptr);
    std::list<const char*> list;
    EXPECT_FALSE(ini.AllValues("", "key", list));
}

TEST_F(IniReaderTest, UnreadableFilesGiveMinusThree) {
    IniReader ini;
    EXPECT_EQ(ini.Load((dir + "/missing.ini").c_str()), -3);
    // On Linux a directory can be opened for reading but not read, so a successful open alone does
    // not make a successful load.
    EXPECT_EQ(ini.Load(dir.c_str()), -3);
}

TEST_F(IniReaderTest, ReloadAndReleaseDropEarlierContent) {
    Write("[s]\nkey=old\n");
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    EXPECT_STREQ(ini.FirstValue("s", "key", nullptr), "old");

    Write("[t]\nkey=new\n");
    // The same reader is loaded again without a Release in between; the new content replaces the
    // old instead of being added to it.
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    EXPECT_EQ(ini.FirstValue("s", "key", nullptr), nullptr);
    EXPECT_STREQ(ini.FirstValue("t", "key", nullptr), "new");

    // A failed load drops the earlier content too, so after -3 the reader is empty and does not
    // answer from the previous file.
    EXPECT_EQ(ini.Load((dir + "/missing.ini").c_str()), -3);
    EXPECT_EQ(ini.FirstValue("t", "key", nullptr), nullptr);

    // The reader can be used again after the failure. Loading here also gives the following
    // Release something to drop.
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    ini.Release();
    EXPECT_EQ(ini.FirstValue("t", "key", nullptr), nullptr);
    // A second Release on an empty reader has to be harmless.
    ini.Release();
}

} // namespace

namespace {

TEST_F(IniReaderTest, SectionKeysListsEachKeyOnceByName) {
    // Both [pad] and [Pad] feed one section. Its keys come in the file as b, A, b, d and must be
    // listed as A, b, d: sorted by name, with the repeated b only once.
    Write("[pad]\nb=1\nA=2\nb=3\n[other]\nc=4\n[empty]\n[Pad]\nd=5\n");
    IniReader ini;
    ASSERT_EQ(ini.Load(path.c_str()), 0);
    // As with AllValues, the keys are added behind what the list already holds, and the sorting
    // leaves that entry in front.
    std::list<const char*> keys = {"x"};
    EXPECT_TRUE(ini.SectionKeys("PAD", keys));
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()),
              (std::vector<std::string>{"x", "A", "b", "d"}));
    std::list<const char*> none;
    // A section that has a header but no keys still exists: the result is true and nothing is
    // added. Only an unknown or null name gives false.
    EXPECT_TRUE(ini.SectionKeys("empty", none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(ini.SectionKeys("missing", none));
    EXPECT_FALSE(ini.SectionKeys(nullptr, none));
    EXPECT_TRUE(none.empty());
}

} // namespace
