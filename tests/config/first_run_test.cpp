#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "config/first_run.h"
#include "config/ini_reader.h"
#include "test_support.h"

namespace {

// Binary mode keeps carriage returns, so copies are compared byte for byte. A file that cannot be
// opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string working_dir() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// What the INI reader finds in a text.
struct Read {
    std::string scale, vkeyboard, bgcolor;
};
// Goes through a real file because the reader loads by path. A "-" stands for a key that was not
// found, which keeps it apart from an empty value. The results are held as strings and so outlive
// the local reader.
Read read_back(const std::string& text) {
    TempDir dir;
    dir.write("t.ini", text);
    IniReader ini;
    EXPECT_EQ(ini.Load(dir.file("t.ini").c_str()), 0);
    return {ini.FirstValue("GENERAL", "scale", "-"), ini.FirstValue("GENERAL", "vkeyboard", "-"),
            ini.FirstValue("COLORS", "bgcolor", "-")};
}

TEST(FirstRunText, AddsScaleTwoUnderTheGeneralHeader) {
    // The added line takes over the line end of the header it follows, so a CRLF file stays CRLF.
    // A header on the last line without a line end gets one first. What counts as a header follows
    // the INI reader: tabs around it are accepted, a leading space is not.
    struct {
        const char* shipped;
        const char* written;
    } cases[] = {
        {"[GENERAL]\nvkeyboard=true\n", "[GENERAL]\nscale=2\nvkeyboard=true\n"},
        {"; comment\n[COLORS]\nbgcolor=5\n[general]\nvkeyboard=true\n",
         "; comment\n[COLORS]\nbgcolor=5\n[general]\nscale=2\nvkeyboard=true\n"},
        {"[GENERAL]\r\nvkeyboard=true\r\n", "[GENERAL]\r\nscale=2\r\nvkeyboard=true\r\n"},
        {"\t[\tGeneral\t]\t; the rest is ignored\nvkeyboard=true\n",
         "\t[\tGeneral\t]\t; the rest is ignored\nscale=2\nvkeyboard=true\n"},
        {"vkeyboard=true\n[GENERAL]", "vkeyboard=true\n[GENERAL]\nscale=2\n"},
        // Not headers of GENERAL: the section is added at the end.
        {" [GENERAL]\nvkeyboard=true\n", " [GENERAL]\nvkeyboard=true\n[GENERAL]\nscale=2\n"},
        {"[GENERALS]\nvkeyboard=true\n", "[GENERALS]\nvkeyboard=true\n[GENERAL]\nscale=2\n"},
        {"[GENERAL\nvkeyboard=true\n", "[GENERAL\nvkeyboard=true\n[GENERAL]\nscale=2\n"},
        {"[COLORS]\nbgcolor=5", "[COLORS]\nbgcolor=5\n[GENERAL]\nscale=2\n"},
        {"", "[GENERAL]\nscale=2\n"},
    };
    for (const auto& c : cases) {
        std::string written = first_run_text(c.shipped, false);
        EXPECT_EQ(written, c.written) << c.shipped;
        // Both texts also go through the INI reader, to show that the insertion moves no other key
        // into a different section. Where vkeyboard stands outside GENERAL, both sides are "-".
        Read before = read_back(c.shipped), after = read_back(written);
        EXPECT_EQ(after.scale, "2") << c.shipped;
        EXPECT_EQ(after.vkeyboard, before.vkeyboard) << c.shipped;
        EXPECT_EQ(after.bgcolor, before.bgcolor) << c.shipped;
    }
}

TEST(FirstRunText, AScaleOfTheShippedFileIsKept) {
    const std::string shipped = "[GENERAL]\nscale=3\n";
    // With true as the second argument the text comes back unchanged, even though its scale is not
    // 2.
    EXPECT_EQ(first_run_text(shipped, true), shipped);
}

TEST(UserConfigDir, XdgConfigHomeThenTheHomeFolder) {
    struct {
        const char* xdg; // nullptr: unset
        const char* home;
        const char* expected;
    } cases[] = {
        {"/x/config", "/h", "/x/config/dravilune"},
        {nullptr, "/h", "/h/.config/dravilune"},
        {"", "/h", "/h/.config/dravilune"},
        {"relative/config", "/h", "/h/.config/dravilune"}, // invalid, as unset
    };
    const char* xdg = getenv("XDG_CONFIG_HOME");
    const char* home = getenv("HOME");
    // The values are copied because setenv and unsetenv may invalidate the pointers from getenv.
    // Further down the old pointers are only compared with null, to tell an unset variable from an
    // empty one.
    std::string saved_xdg = xdg ? xdg : "", saved_home = home ? home : "";
    for (const auto& c : cases) {
        if (c.xdg != nullptr)
            setenv("XDG_CONFIG_HOME", c.xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", c.home, 1);
        // EXPECT and not ASSERT: a failing row must not leave the test before the environment is
        // restored at its end.
        EXPECT_EQ(user_config_dir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    // Without HOME the password database names the home folder.
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    std::string fallback = user_config_dir();
    // An empty result is accepted too, since the user running the test may have no entry in the
    // password database.
    EXPECT_TRUE(fallback.empty() || fallback.find("/.config/dravilune") != std::string::npos)
        << fallback;
    xdg ? setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    home ? setenv("HOME", saved_home.c_str(), 1) : unsetenv("HOME");
}

// A shipped folder, a user's configuration folder and an empty working
// directory, all inside one temporary directory.
class FirstRun : public ::testing::Test {
  protected:
    void SetUp() override {
        // The old state is saved before anything that can fail, because TearDown runs even after a
        // failed ASSERT in SetUp and restores from these members.
        saved_cwd = working_dir();
        saved_data_dir = shipped_data_dir;
        const char* xdg = getenv("XDG_CONFIG_HOME");
        saved_xdg = xdg ? xdg : "";
        had_xdg = xdg != nullptr;
        for (const char* d : {"shipped", "work"})
            ASSERT_EQ(mkdir(root.file(d).c_str(), 0755), 0);
        shipped = root.file("shipped");
        root.write("shipped/dravilune.ini", shipped_ini);
        root.write("shipped/background.png", "picture bytes");
        // This points into the member string, so shipped must not be changed or destroyed while
        // shipped_data_dir refers to it.
        shipped_data_dir = shipped.c_str();
        // The config folder is named but not created, so a test can tell whether
        // settle_configuration made it.
        setenv("XDG_CONFIG_HOME", root.file("config").c_str(), 1);
        user = root.file("config/dravilune");
        ASSERT_EQ(chdir(root.file("work").c_str()), 0);
    }
    void TearDown() override {
        // TearDown runs before the members are destroyed, so the process has left the temporary
        // directory and shipped_data_dir no longer points into shipped by the time they go.
        EXPECT_EQ(chdir(saved_cwd.c_str()), 0);
        shipped_data_dir = saved_data_dir;
        had_xdg ? setenv("XDG_CONFIG_HOME", saved_xdg.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    }

    // settle_configuration as main calls it; returns what it printed.
    std::string settle(const char* argument = nullptr) {
        char name[] = "dravilune";
        // argv has the shape main receives: argc is 1 or 2, and argv[argc] is null in both cases.
        char* argv[] = {name, const_cast<char*>(argument), nullptr};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        settle_configuration(argument ? 2 : 1, argv);
        errors = testing::internal::GetCapturedStderr();
        return testing::internal::GetCapturedStdout();
    }

    // There is no scale in this text, so the expected copy is first_run_text(shipped_ini, false).
    const std::string shipped_ini =
        "[GENERAL]\nemulation=linux\n[COLORS]\nbackground=background.png\n";
    TempDir root;
    std::string shipped, user, errors;
    std::string saved_cwd, saved_xdg;
    const char* saved_data_dir = nullptr;
    bool had_xdg = false;
};

TEST_F(FirstRun, CopiesTheShippedConfigurationAndRunsThere) {
    std::string printed = settle();
    EXPECT_EQ(working_dir(), user);
    EXPECT_EQ(slurp(user + "/dravilune.ini"), first_run_text(shipped_ini, false));
    EXPECT_EQ(slurp(user + "/background.png"), "picture bytes");
    std::vector<std::string> names = files_in(user);
    // Directory order is not defined, hence the sort. Comparing the full list also shows that no
    // partial copy was left behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"background.png", "dravilune.ini"}));
    EXPECT_NE(printed.find(user + "/dravilune.ini"), std::string::npos) << printed;
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(files_in(root.file("work")).empty());
}

TEST_F(FirstRun, TheUsersCopyIsKeptAsEdited) {
    settle();
    // The first call ended in the user's folder. Staying there would let dravilune.ini be found in
    // the working directory, and the user's folder would never be looked up.
    ASSERT_EQ(chdir(root.file("work").c_str()), 0);
    root.write("config/dravilune/dravilune.ini", "[GENERAL]\nscale=5\n");
    // With the picture gone, a second round of copying would show as a file that comes back.
    ASSERT_EQ(unlink((user + "/background.png").c_str()), 0);
    std::string printed = settle();
    EXPECT_EQ(working_dir(), user);
    EXPECT_EQ(slurp(user + "/dravilune.ini"), "[GENERAL]\nscale=5\n");
    EXPECT_EQ(files_in(user), std::vector<std::string>{"dravilune.ini"})
        << "nothing is copied once the configuration is there";
    EXPECT_EQ(printed, "");
}

TEST_F(FirstRun, APictureAlreadyThereIsNotReplaced) {
    ASSERT_EQ(mkdir(root.file("config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
    root.write("config/dravilune/background.png", "the user's own picture");
    // The user's folder exists but holds no dravilune.ini. It is the missing file, not a missing
    // folder, that starts the copying, and each file already present is kept.
    settle();
    EXPECT_EQ(slurp(user + "/background.png"), "the user's own picture");
    EXPECT_EQ(slurp(user + "/dravilune.ini"), first_run_text(shipped_ini, false));
}

TEST_F(FirstRun, AShippedScaleIsLeftAlone) {
    // Section and key are in the other case here, so the scale must be found without regard to
    // case for the file to stay as it is.
    root.write("shipped/dravilune.ini", "[general]\nSCALE=4\n");
    settle();
    EXPECT_EQ(slurp(user + "/dravilune.ini"), "[general]\nSCALE=4\n");
}

TEST_F(FirstRun, TheUsualLookupComesFirst) {
    // In each of these rows settle_configuration must do nothing: no move, no output, no new
    // folder. An argument is enough by itself, whether or not the file it names exists.
    struct {
        const char* name;
        const char* argument;
        const char* in_work;  // a file of this name in the working directory
        const char* data_dir; // nullptr: the shipped folder of the fixture
    } cases[] = {
        {"an argument", "other.ini", nullptr, nullptr},
        {"an argument naming a missing file", "missing.ini", nullptr, nullptr},
        {"dravilune.ini in the working directory", nullptr, "dravilune.ini", nullptr},
        {"nothing shipped", nullptr, nullptr, "/nonexistent/dravilune"},
        {"no shipped folder compiled in", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        if (c.in_work != nullptr)
            root.write(std::string("work/") + c.in_work, "");
        shipped_data_dir = c.data_dir != nullptr ? c.data_dir : shipped.c_str();
        std::string printed = settle(c.argument);
        EXPECT_EQ(working_dir(), root.file("work")) << c.name;
        EXPECT_EQ(printed + errors, "") << c.name;
        struct stat info;
        // Even the parent of the user's folder must be absent. The rows share one fixture, so a
        // folder made by an earlier row would also fail the later ones.
        EXPECT_NE(stat(root.file("config").c_str(), &info), 0) << c.name << ": nothing is made";
        // A file left here would settle the lookup for the rows that follow, and they would pass
        // without testing their own condition.
        if (c.in_work != nullptr)
            unlink(root.file(std::string("work/") + c.in_work).c_str());
        shipped_data_dir = shipped.c_str();
    }
}

TEST_F(FirstRun, ADanglingLinkNamedDraviluneIniCountsAsTheFile) {
    // The target does not exist, so a check that follows links would see no file. The link itself
    // has to count.
    ASSERT_EQ(symlink("nowhere.ini", root.file("work/dravilune.ini").c_str()), 0);
    settle();
    EXPECT_EQ(working_dir(), root.file("work"));
}

TEST_F(FirstRun, AFolderThatCannotBeMadeLeavesTheShippedOne) {
    // A file where the folder should be: mkdir fails even for root.
    root.write("config", "not a folder");
    settle();
    EXPECT_EQ(working_dir(), shipped);
    EXPECT_NE(errors.find("Cannot use " + root.file("config")), std::string::npos) << errors;
    EXPECT_NE(errors.find("running on the shipped configuration in " + shipped), std::string::npos)
        << errors;
    // One line end in the output means that the reason and the fallback are reported together on a
    // single line.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

TEST_F(FirstRun, ACopyThatFailsIsMadeAgainAtTheNextStart) {
    ASSERT_EQ(mkdir(root.file("config").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(user.c_str(), 0755), 0);
    // A folder where the configuration's copy is written first: it cannot be opened.
    std::string partial = user + "/dravilune.ini.part";
    ASSERT_EQ(mkdir(partial.c_str(), 0755), 0);
    settle();
    EXPECT_EQ(working_dir(), shipped);
    EXPECT_NE(errors.find("Cannot use " + user + "/dravilune.ini: "), std::string::npos) << errors;
    struct stat info;
    // After a failed copy nothing may exist under the final name, since the next start would take
    // it for the user's own configuration. lstat also notices a link.
    EXPECT_NE(lstat((user + "/dravilune.ini").c_str(), &info), 0);

    ASSERT_EQ(rmdir(partial.c_str()), 0);
    // The failed start ended in the shipped folder, which has a dravilune.ini of its own. From
    // there the next start would use that file and copy nothing.
    ASSERT_EQ(chdir(root.file("work").c_str()), 0);
    settle();
    EXPECT_EQ(working_dir(), user);
    EXPECT_EQ(slurp(user + "/dravilune.ini"), first_run_text(shipped_ini, false));
    EXPECT_EQ(errors, "");
}

} // namespace
