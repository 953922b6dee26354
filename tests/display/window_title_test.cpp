// The window's caption for the title a program sets.
#include "display/window_title.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(WindowTitle, Caption) {
    const std::string prefix = "dravilune \xe2\x80\x94 ";
    const struct {
        const char* what;
        std::string title;
        std::string caption;
    } cases[] = {
        {"plain", "build log", prefix + "build log"},
        {"UTF-8 kept", "\xd0\x96urnal \xe2\x82\xac", prefix + "\xd0\x96urnal \xe2\x82\xac"},
        {"empty", "", "dravilune"},
        {"controls and malformed UTF-8 dropped", "a\tb\x1b\xff\xc3(c\xc2\x85", prefix + "ab(c"},
        {"overlong forms, surrogates and code points past U+10FFFF dropped",
         "a\xe0\x80\xaf"
         "b\xed\xa0\x80"
         "c\xf4\x90\x80\x80"
         "d",
         prefix + "abcd"},
        {"at the bound", std::string(window_title_bound, 'x'),
         prefix + std::string(window_title_bound, 'x')},
        {"past it", std::string(window_title_bound + 10, 'x'),
         prefix + std::string(window_title_bound, 'x')},
        {"cut before a character that would cross it",
         std::string(window_title_bound - 1, 'x') + "\xc3\xa9",
         prefix + std::string(window_title_bound - 1, 'x')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(window_title_caption(c.title), c.caption) << c.what;
}

} // namespace
