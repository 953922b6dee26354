#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <string>

#include "display/window_scale.h"

namespace {

TEST(WindowScaleFromText, WholeNumbersFromOneToEight) {
    struct {
        const char* text;
        int scale;
        bool reported;
    } cases[] = {
        {nullptr, 1, false}, {"1", 1, false},
        {"2", 2, false},     {"8", 8, false},
        {"02", 2, false},    {"0", 1, true},
        {"9", 1, true},      {"10", 1, true},
        {"-2", 1, true},     {"+2", 1, true},
        {" 2", 1, true},     {"2 ", 1, true}, // a space belongs to the value
        {"2x", 1, true},     {"1.5", 1, true},
        {"", 1, true},       {"99999999999999999999", 1, true},
    };
    for (const auto& c : cases) {
        const char* shown = c.text ? c.text : "(none)";
        testing::internal::CaptureStderr();
        EXPECT_EQ(window_scale_from_text(c.text), c.scale) << shown;
        std::string message = testing::internal::GetCapturedStderr();
        if (c.reported) {
            EXPECT_EQ(message,
                      std::string("scale \"") + c.text +
                          "\" ignored: a whole number from 1 to 8 is expected; the window stays "
                          "320x240\n")
                << shown;
        } else {
            EXPECT_EQ(message, "") << shown;
        }
    }
}

TEST(WindowScaleFromText, AHugeValueIsShownCut) {
    std::string value(100000, '7');
    testing::internal::CaptureStderr();
    EXPECT_EQ(window_scale_from_text(value.c_str()), 1);
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_LT(message.size(), 200u);
    EXPECT_NE(message.find("\"" + value.substr(0, 40) + "\""), std::string::npos) << message;
}

// sdl12-compat exports functions of its own; the classic library does not.
TEST(SdlScalesWindow, TellsSdl12CompatFromTheClassicLibrary) {
    bool compat = dlsym(RTLD_DEFAULT, "SDL12COMPAT_GetWindow") != nullptr;
    EXPECT_EQ(sdl_scales_window(), compat);
}

class ApplyWindowScale : public ::testing::Test {
  protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            const char* v = getenv(names[i]);
            had[i] = v != nullptr;
            saved[i] = v ? v : "";
            unsetenv(names[i]);
        }
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i)
            had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
    }
    // apply_window_scale; returns what it wrote on standard error.
    std::string apply(int scale) {
        testing::internal::CaptureStderr();
        apply_window_scale(scale);
        return testing::internal::GetCapturedStderr();
    }
    static std::string value(const char* name) {
        const char* v = getenv(name);
        return v ? v : "(unset)";
    }

    const char* const names[2] = {"SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD"};
    bool had[2] = {false, false};
    std::string saved[2];
};

TEST_F(ApplyWindowScale, ScaleOneSetsNothing) {
    EXPECT_EQ(apply(1), "");
    EXPECT_EQ(value(names[0]), "(unset)");
    EXPECT_EQ(value(names[1]), "(unset)");
}

TEST_F(ApplyWindowScale, SetsSharpScalingWhereTheUserHasNot) {
    struct {
        const char* user_scaling; // nullptr: not set
        const char* user_method;
        const char* scaling;
        const char* method;
    } cases[] = {
        {nullptr, nullptr, "3", "nearest"},
        {"1", nullptr, "1", "nearest"},
        {nullptr, "linear", "3", "linear"},
        {"2.5", "best", "2.5", "best"},
        {"", "", "", ""}, // set, if empty
    };
    for (const auto& c : cases) {
        const char* user[2] = {c.user_scaling, c.user_method};
        for (int i = 0; i < 2; ++i)
            user[i] ? setenv(names[i], user[i], 1) : unsetenv(names[i]);
        std::string printed = apply(3);
        if (sdl_scales_window()) {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(value(names[0]), c.scaling);
            EXPECT_EQ(value(names[1]), c.method);
        } else {
            EXPECT_EQ(printed, "scale=3 ignored: the classic SDL 1.2 cannot scale its window\n");
            EXPECT_EQ(value(names[0]), user[0] ? user[0] : "(unset)");
            EXPECT_EQ(value(names[1]), user[1] ? user[1] : "(unset)");
        }
    }
}

} // namespace
