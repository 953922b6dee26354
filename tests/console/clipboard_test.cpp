// The copy, its paste as the shell's input, and OSC 52 read out of the output.
#include "console/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "shell/pty.h"

namespace {

// Checks the clipboard from both ends: text set directly and pasted into pending_output, and text
// set by OSC 52 sequences in a stream given to Osc52Reader. This encoder builds the payloads for
// those sequences, so the decoder is tested against code of its own. It packs three bytes into 24
// bits and cuts them into four digits: "hello" becomes aGVs and bG8=. The clipboard and
// pending_output are shared by all the tests, so the fixture clears them.
std::string base64(const std::string& bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char keeps a byte from 0x80 up from being sign-extended over the
        // other bits.
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        // A last group of one byte ends in two equals signs, one of two bytes in a single one: "z"
        // gives eg==.
        out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

class ClipboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        clipboard_set("");
        pending_output.clear();
    }
    void TearDown() override { pending_output.clear(); }
};

TEST_F(ClipboardTest, PasteBytes) {
    // A \r\n pair becomes one carriage return, not two. ESC is dropped from the text even when
    // bracketed, so a copied end marker turns into the plain characters [201~ and only the marker
    // added at the end closes the paste.
    const struct {
        const char* what;
        std::string text;
        bool bracketed;
        std::string bytes;
    } cases[] = {
        {"plain", "ls -l", false, "ls -l"},
        {"line ends as carriage returns", "a\nb\r\nc\rd\n", false, "a\rb\rc\rd\r"},
        {"UTF-8 and tabs as they are", "\xd0\x96\tx", false, "\xd0\x96\tx"},
        {"controls dropped", "a\033[201~b\x7f\x01", false, "a[201~b"},
        {"bracketed", "one\ntwo", true, "\033[200~one\rtwo\033[201~"},
        {"bracketed, no way out of the brackets", "x\033[201~\033[31m", true,
         "\033[200~x[201~[31m\033[201~"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(paste_bytes(c.text, c.bracketed), c.bytes) << c.what;
}

TEST_F(ClipboardTest, PasteGoesToTheShellsInputAfterWhatWaits) {
    clipboard_paste(false);
    EXPECT_EQ(pending_output, "") << "nothing copied, nothing pasted";
    clipboard_set("echo hi\n");
    // Input already waiting must stay in front of the paste, brackets included.
    pending_output = "x";
    clipboard_paste(true);
    EXPECT_EQ(pending_output, "x\033[200~echo hi\r\033[201~");
}

TEST_F(ClipboardTest, ACopyPastTheBoundIsCutOnACharacterAndSaysSo) {
    // A two-byte character straddles the bound.
    std::string text = std::string(clipboard_bound - 1, 'a') + "\xc3\xa9" + "tail";
    testing::internal::CaptureStdout();
    clipboard_set(text);
    std::string said = testing::internal::GetCapturedStdout();
    // The two-byte character would start on the last byte allowed, so it goes whole and the copy
    // is one byte short of the bound.
    EXPECT_EQ(clipboard_text(), std::string(clipboard_bound - 1, 'a'));
    EXPECT_NE(said.find("cut"), std::string::npos) << said;
    testing::internal::CaptureStdout();
    clipboard_set(std::string(clipboard_bound, 'b'));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "at the bound nothing is cut";
    EXPECT_EQ(clipboard_text().size(), clipboard_bound);
}

TEST_F(ClipboardTest, Osc52SetsTheCopyAndNeverAnswersARead) {
    // "before" is put in the clipboard ahead of each stream, so finding it afterwards shows that
    // the sequence changed nothing. That is expected for a read request, bad base64, a sequence
    // cancelled by \030 and a command other than 52.
    const struct {
        const char* what;
        std::string stream;
        std::string copy;
    } cases[] = {
        {"set, ended by BEL", "\033]52;c;" + base64("hello") + "\a", "hello"},
        {"set, ended by ESC \\", "x\033]52;;" + base64("a\nb") + "\033\\y", "a\nb"},
        {"set among other sequences", "\033[1m\033]0;title\a\033]52;pc;" + base64("z") + "\a", "z"},
        {"a read request", "\033]52;c;?\a", "before"},
        {"not base64", "\033]52;c;!!!\a", "before"},
        {"cancelled", "\033]52;c;" + base64("no") + "\030", "before"},
        {"another command", "\033]5;c;" + base64("no") + "\a", "before"},
    };
    for (const auto& c : cases) {
        clipboard_set("before");
        pending_output.clear();
        testing::internal::CaptureStdout();
        Osc52Reader reader;
        // Every byte in a write of its own, and the whole in one.
        for (char ch : c.stream)
            reader.write(&ch, 1);
        std::string one_by_one = clipboard_text();
        clipboard_set("before");
        // The same reader takes the stream again in one write, so its state and the copy are both
        // set back first.
        reader.reset();
        reader.write(c.stream.data(), c.stream.size());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(one_by_one, c.copy) << c.what << ", a byte at a time";
        EXPECT_EQ(clipboard_text(), c.copy) << c.what;
        EXPECT_EQ(pending_output, "") << c.what << ": nothing is answered";
    }
}

TEST_F(ClipboardTest, Osc52PastTheBoundIsCut) {
    // The bound applies to the decoded bytes, though the base64 carrying them is about a third
    // longer.
    std::string big(clipboard_bound + 3000, 'q');
    std::string stream = "\033]52;c;" + base64(big) + "\a";
    testing::internal::CaptureStdout();
    Osc52Reader reader;
    reader.write(stream.data(), stream.size());
    std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(clipboard_text(), std::string(clipboard_bound, 'q'));
    EXPECT_NE(said.find("cut"), std::string::npos) << said;
}

TEST_F(ClipboardTest, Base64) {
    std::string out;
    EXPECT_TRUE(base64_decode("aGVsbG8=", &out));
    EXPECT_EQ(out, "hello");
    // Line ends inside the digits are skipped and the closing padding may be left out.
    EXPECT_TRUE(base64_decode("aGVs\nbG8", &out));
    EXPECT_EQ(out, "hello");
    EXPECT_TRUE(base64_decode("", &out));
    EXPECT_EQ(out, "");
    EXPECT_FALSE(base64_decode("aGV*", &out));
    // Padding followed by more digits is refused.
    EXPECT_FALSE(base64_decode("aG=Vs", &out));
}

} // namespace
