// The touchscreen reader fed with records from a file or a FIFO.
#include "device/touchscreen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "screen/terminal.h"
#include "test_support.h"
#include "osk/vornabutton.h"
#include "osk/vornakey.h"
#include "osk/vornakeyboard.h"
#include "osk/vornasection.h"

namespace {

// One 16-byte record in the driver's little-endian layout.
std::string record(int pressure, int x, int y) {
    unsigned char bytes[16] = {0};
    const int fields[3] = {pressure, x, y};
    for (int i = 0; i < 3; ++i) {
        bytes[2 * i] = static_cast<unsigned char>(fields[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>((fields[i] >> 8) & 0xFF);
    }
    memset(bytes + 6, 0xAB, 10);
    return std::string(reinterpret_cast<char*>(bytes), 16);
}

struct Calibration {
    int raw_x, raw_y;
    int screen_x, screen_y;
};

TEST(Touchscreen, RecordsFromAFileGoThroughTheCalibration) {
    const Calibration cases[] = {
        {200, 3950, 0, 0},      {3950, 200, 320, 240}, {1000, 1000, 68, 189},  {100, 4000, -8, -3},
        {0, 65535, -17, -3941}, {65535, 0, 5575, 252}, {2075, 2075, 160, 120},
    };
    TempDir dir;
    std::string data;
    for (const Calibration& c : cases)
        data += record(1, c.raw_x, c.raw_y);
    dir.write("samples", data);

    VornaTouchscreen reader(dir.file("samples").c_str());
    ASSERT_TRUE(reader.OpenDevice());
    for (const Calibration& c : cases) {
        EXPECT_TRUE(reader.ReadSample());
        EXPECT_TRUE(reader.isPressed());
        EXPECT_EQ(reader.screen_x, c.screen_x) << c.raw_x;
        EXPECT_EQ(reader.screen_y, c.screen_y) << c.raw_y;
    }
}

TEST(Touchscreen, UntouchedSampleKeepsThePosition) {
    TempDir dir;
    dir.write("samples", record(5, 1000, 1000) + record(0, 3000, 3000) + record(0x8000, 200, 200));
    VornaTouchscreen reader(dir.file("samples").c_str());
    EXPECT_FALSE(reader.isPressed());
    EXPECT_EQ(reader.screen_x, 0);
    EXPECT_EQ(reader.screen_y, 0);
    ASSERT_TRUE(reader.OpenDevice());
    EXPECT_TRUE(reader.ReadSample());
    EXPECT_FALSE(reader.ReadSample());
    EXPECT_FALSE(reader.isPressed());
    EXPECT_EQ(reader.screen_x, 68);
    EXPECT_EQ(reader.screen_y, 189);
    EXPECT_TRUE(reader.ReadSample()) << "any non-zero pressure counts";
    EXPECT_EQ(reader.screen_y, 240);
    // At the end of the file the read fails and the last record stays.
    EXPECT_TRUE(reader.ReadSample());
    EXPECT_EQ(reader.screen_x, 0);
}

// The descriptor this process holds on a file, or -1.
int descriptor_on(const std::string& path) {
    char real[PATH_MAX];
    if (realpath(path.c_str(), real) == nullptr)
        return -1;
    for (int fd = 3; fd < 1024; ++fd) {
        char link[PATH_MAX];
        std::string proc = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
        if (n > 0 && std::string(link, n) == real)
            return fd;
    }
    return -1;
}

// The open flags of a descriptor as /proc reports them.
int open_flags(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    std::string word;
    while (info >> word)
        if (word == "flags:" && info >> word)
            return std::stoi(word, nullptr, 8);
    return -1;
}

TEST(Touchscreen, OpensReadOnlyBlockingAndClosesOnDestruction) {
    TempDir dir;
    dir.write("device", record(1, 200, 200));
    {
        VornaTouchscreen reader(dir.file("device").c_str());
        EXPECT_EQ(descriptor_on(dir.file("device")), -1) << "construction opens nothing";
        ASSERT_TRUE(reader.OpenDevice());
        int fd = descriptor_on(dir.file("device"));
        ASSERT_GT(fd, 0);
        int flags = open_flags(fd);
        EXPECT_EQ(flags & O_ACCMODE, O_RDONLY);
        EXPECT_EQ(flags & O_NONBLOCK, 0);
    }
    EXPECT_EQ(descriptor_on(dir.file("device")), -1);
}

TEST(Touchscreen, FailedOpenMeansNoTouchscreen) {
    TempDir dir;
    VornaTouchscreen reader(dir.file("no-such-device").c_str());
    EXPECT_FALSE(reader.OpenDevice());
    EXPECT_FALSE(reader.ReadSample());
    EXPECT_FALSE(reader.isPressed());
    EXPECT_EQ(reader.screen_x, 0);
}

class TouchKeyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        setup_display();
        keyboard = new VornaKeyboard(5);
        build_modifier_section();
        // Slot 1 spans text columns 5-9, three rows; button (r, c) sends "r,c".
        slot1 = new VornaSection(3, 5, true);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 5; ++c) {
                std::string v = std::to_string(r) + "," + std::to_string(c);
                slot1->AddButton(
                    new VornaButton(screen_surface, 21 + r, 5 + c, new VornaKey(v, "x"), 0, 0xFFFF),
                    r, c);
            }
        keyboard->AddSection(1, slot1);
        slot4 = new VornaSection(3, 6, true);
        slot4->AddButton(
            new VornaButton(screen_surface, 21, 50, new VornaKey("last", "z"), 0, 0xFFFF), 0, 5);
        keyboard->AddSection(4, slot4);
    }
    void TearDown() override {
        delete keyboard;
        keyboard = nullptr;
        teardown_display();
    }
    VornaSection* slot1 = nullptr;
    VornaSection* slot4 = nullptr;
};

// What the main loop does on a tick.
void tick(VornaTouchscreen& reader) {
    reader.ReadSample();
    if (reader.isPressed())
        touch_to_keyboard(reader.screen_x, reader.screen_y);
}

TEST_F(TouchKeyboard, RecordsThroughAFifoSelectTheTouchedKey) {
    TempDir dir;
    std::string fifo = dir.file("ts");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing so that opening the reading end does not wait.
    int writer = open(fifo.c_str(), O_RDWR);
    ASSERT_GT(writer, 0);
    VornaTouchscreen reader(fifo.c_str());
    ASSERT_TRUE(reader.OpenDevice());

    auto send = [&](int pressure, int x, int y) {
        std::string r = record(pressure, x, y);
        ASSERT_EQ(write(writer, r.data(), r.size()), 16);
        tick(reader);
    };
    // Pixel (42, 224): text column 7, row 22 -> slot 1, grid (1, 2).
    send(1, 693, 450);
    EXPECT_EQ(reader.screen_x, 42);
    EXPECT_EQ(reader.screen_y, 224);
    EXPECT_EQ(keyboard->Current(), slot1);
    EXPECT_EQ(keyboard->Get_Val(), "1,2");
    // Raw y grows upwards: a smaller raw y is a lower row.
    send(1, 693, 250);
    EXPECT_EQ(keyboard->Get_Val(), "2,2");
    // Lifting the stylus leaves the last key selected.
    send(0, 3950, 3950);
    EXPECT_EQ(keyboard->Get_Val(), "2,2");
    // Raw x 3950 is pixel 320, column 53: no slot there.
    send(1, 3950, 450);
    EXPECT_EQ(reader.screen_x, 320);
    EXPECT_EQ(keyboard->Get_Val(), "2,2");
    // Column 52 belongs to slot 4, grid column 5.
    send(1, 3910, 620);
    EXPECT_EQ(reader.screen_x, 316);
    EXPECT_EQ(keyboard->Current(), slot4);
    EXPECT_EQ(keyboard->Get_Val(), "last");
    EXPECT_EQ(slot1->Get_Val(), "");
    // Raw x 200 is column 0, outside every slot; the text area is ignored too.
    send(1, 200, 450);
    send(1, 693, 3000);
    EXPECT_EQ(keyboard->Current(), slot4);
    close(writer);
}

TEST_F(TouchKeyboard, PixelsMapToSixByTenCells) {
    touch_to_keyboard(47, 229);
    EXPECT_EQ(keyboard->Get_Val(), "1,2");
    touch_to_keyboard(30, 210);
    EXPECT_EQ(keyboard->Get_Val(), "0,0");
    touch_to_keyboard(59, 239);
    EXPECT_EQ(keyboard->Get_Val(), "2,4");
    touch_to_keyboard(30, 240);
    EXPECT_EQ(keyboard->Get_Val(), "2,4");
}

// Without a keyboard a touch in its rows draws nothing and pushes nothing:
// the screen stays as it was, pixel for pixel.
TEST(TouchWithoutKeyboard, LeavesTheScreenAsItWas) {
    setup_display();
    ASSERT_EQ(keyboard, nullptr);
    SDL_FillRect(screen_surface, nullptr, 0x1234);
    record_pushes(true);
    for (int y : {210, 224, 239})
        for (int x : {0, 42, 200, 319})
            touch_to_keyboard(x, y);
    EXPECT_TRUE(pushes().empty());
    record_pushes(false);
    EXPECT_TRUE(rect_is(screen_surface, 0, 0, 320, 240, 0x1234));
    teardown_display();
}

} // namespace
