// Our patches to the classic SDL 1.2, on the patched library itself: the
// GP2X pad read from a register window of our own, and the framebuffer driver
// started with no console terminal. open and ioctl are wrapped at link time
// (-Wl,--wrap), and stat for one device: "/dev/mem" opens the test's window
// file, a file of ours plays the framebuffer, another a joystick device of the
// Linux driver's, and no console of this machine can be reached.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "keys/pad.h"

namespace {

// What the wrapped calls stand in for.
std::string window_path; // "/dev/mem"; empty: there is none
int mem_opens = 0;
std::string js0_path; // "/dev/input/js0"; empty: there is none
struct stat fb_stat;  // the framebuffer's file, when st_ino is set

const int fb_w = 320, fb_h = 240;

fb_var_screeninfo fb_mode() {
    fb_var_screeninfo v{};
    v.xres = v.xres_virtual = fb_w;
    v.yres = v.yres_virtual = fb_h;
    v.bits_per_pixel = 16;
    v.red = {11, 5, 0};
    v.green = {5, 6, 0};
    v.blue = {0, 5, 0};
    return v;
}

bool is_fb(int fd) {
    struct stat s;
    return fb_stat.st_ino != 0 && fstat(fd, &s) == 0 && s.st_dev == fb_stat.st_dev &&
           s.st_ino == fb_stat.st_ino;
}

} // namespace

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __real_ioctl(int fd, unsigned long request, ...);
extern "C" int __real_stat(const char* path, struct stat* st);

extern "C" int __wrap_stat(const char* path, struct stat* st) {
    if (std::strcmp(path, "/dev/input/js0") == 0) {
        if (js0_path.empty() || __real_stat(js0_path.c_str(), st) != 0) {
            errno = ENOENT;
            return -1;
        }
        st->st_rdev = makedev(13, 0);
        return 0;
    }
    return __real_stat(path, st);
}

extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (std::strcmp(path, "/dev/mem") == 0) {
        ++mem_opens;
        if (window_path.empty()) {
            errno = ENOENT;
            return -1;
        }
        return __real_open(window_path.c_str(), flags, mode);
    }
    if (std::strcmp(path, "/dev/input/js0") == 0 && !js0_path.empty()) {
        return __real_open(js0_path.c_str(), flags, mode);
    }
    // The consoles' master devices, refused as to a user who may not use them.
    if (std::strcmp(path, "/dev/tty0") == 0 || std::strcmp(path, "/dev/vc/0") == 0) {
        errno = EACCES;
        return -1;
    }
    return __real_open(path, flags, mode);
}

extern "C" int __wrap_ioctl(int fd, unsigned long request, ...) {
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    if (is_fb(fd)) {
        switch (request) {
        case FBIOGET_FSCREENINFO: {
            fb_fix_screeninfo f{};
            std::strcpy(f.id, "test");
            f.smem_len = fb_w * fb_h * 2;
            f.type = FB_TYPE_PACKED_PIXELS;
            f.visual = FB_VISUAL_TRUECOLOR;
            f.line_length = fb_w * 2;
            *static_cast<fb_fix_screeninfo*>(arg) = f;
            return 0;
        }
        case FBIOGET_VSCREENINFO:
        case FBIOPUT_VSCREENINFO: // the one mode there is
            *static_cast<fb_var_screeninfo*>(arg) = fb_mode();
            return 0;
        case FBIOPAN_DISPLAY:
        case FBIOGETCMAP:
        case FBIOPUTCMAP:
            return 0;
        default:
            errno = ENOTTY;
            return -1;
        }
    }
    // No virtual terminal or keyboard of this machine is ever touched.
    if ((request & 0xFF00) == 0x5600 || (request & 0xFF00) == 0x4B00) {
        errno = ENOTTY;
        return -1;
    }
    return __real_ioctl(fd, request, arg);
}

namespace {

// At the end of a test, also one that failed half way: SDL shut down, the
// stand-ins and the environment as at the start.
struct Reset {
    ~Reset() {
        SDL_Quit();
        window_path.clear();
        js0_path.clear();
        fb_stat = {};
        for (const char* name : {"SDL_VIDEODRIVER", "SDL_FBDEV", "SDL_NOMOUSE"}) {
            unsetenv(name);
        }
    }
};

// A temporary folder, removed with what is in it.
struct TempDir {
    std::string path;
    TempDir() {
        std::string tmpl = ::testing::TempDir() + "sdl_patches_XXXXXX";
        path = mkdtemp(&tmpl[0]);
    }
    ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// The MMSP2's register window, as the test's own file: sparse, as large as
// the physical address of its end, so that the driver maps it at 0xC0000000.
const off_t regs_base = 0xC0000000L;
const size_t regs_size = 0x10000;
enum Port { gpio_c = 0x1184, gpio_d = 0x1186, gpio_m = 0x1198 };

class Window {
  public:
    explicit Window(const std::string& path) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, regs_base + static_cast<off_t>(regs_size)) != 0) {
            ADD_FAILURE() << "no window file " << path << ": " << std::strerror(errno);
        }
        void* p = mmap(nullptr, regs_size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, regs_base);
        close(fd);
        if (p == MAP_FAILED) {
            ADD_FAILURE() << "the window file does not map: " << std::strerror(errno);
            return;
        }
        regs_ = static_cast<volatile Uint16*>(p);
        // Every switch open (released); the other pins too.
        for (Port port : {gpio_c, gpio_d, gpio_m}) {
            reg(port) = 0xFFFF;
        }
    }
    ~Window() {
        if (regs_) {
            munmap(const_cast<Uint16*>(regs_), regs_size);
        }
    }
    volatile Uint16& reg(Port port) { return regs_[port >> 1]; }
    // A pin driven low (a closed switch) or high.
    void set(Port port, int bit, bool closed) {
        Uint16 mask = static_cast<Uint16>(1u << bit);
        reg(port) = static_cast<Uint16>(closed ? (reg(port) & ~mask) : (reg(port) | mask));
    }

  private:
    volatile Uint16* regs_ = nullptr;
};

struct Button {
    int button;
    bool pressed;
    bool operator==(const Button& o) const { return button == o.button && pressed == o.pressed; }
};

std::ostream& operator<<(std::ostream& os, const Button& b) {
    return os << (b.pressed ? "press " : "release ") << b.button;
}

// The joystick events of one poll; any other joystick event fails.
std::vector<Button> poll_buttons() {
    std::vector<Button> got;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            EXPECT_EQ(e.jbutton.which, 0);
            EXPECT_EQ(e.jbutton.state, e.type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED);
            got.push_back({e.jbutton.button, e.type == SDL_JOYBUTTONDOWN});
            break;
        case SDL_JOYAXISMOTION:
        case SDL_JOYHATMOTION:
        case SDL_JOYBALLMOTION:
            ADD_FAILURE() << "joystick event of type " << int(e.type);
            break;
        default:
            break;
        }
    }
    return got;
}

// Each switch of the pad: where it is read, and the button the program takes
// for its role.
struct Switch {
    const char* name;
    Port port;
    int bit;
    PadButton role;
};
const Switch switches[] = {
    {"up", gpio_m, 0, pad_up},
    {"up-left", gpio_m, 1, pad_up_left},
    {"left", gpio_m, 2, pad_left},
    {"down-left", gpio_m, 3, pad_down_left},
    {"down", gpio_m, 4, pad_down},
    {"down-right", gpio_m, 5, pad_down_right},
    {"right", gpio_m, 6, pad_right},
    {"up-right", gpio_m, 7, pad_up_right},
    {"START", gpio_c, 8, pad_start},
    {"SELECT", gpio_c, 9, pad_select},
    {"L", gpio_c, 10, pad_l},
    {"R", gpio_c, 11, pad_r},
    {"A", gpio_c, 12, pad_a},
    {"B", gpio_c, 13, pad_b},
    {"X", gpio_c, 14, pad_x},
    {"Y", gpio_c, 15, pad_y},
    {"volume up", gpio_d, 7, pad_vol_up},
    {"volume down", gpio_d, 6, pad_vol_down},
    {"stick click", gpio_d, 11, pad_click},
};

const Switch& by_role(PadButton role) {
    for (const Switch& s : switches) {
        if (s.role == role) {
            return s;
        }
    }
    std::abort();
}

class Gp2xPad : public ::testing::Test {
  protected:
    void SetUp() override {
        window_path = dir_.path + "/mem";
        window_ = new Window(window_path);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_NE(SDL_SetVideoMode(fb_w, fb_h, 16, SDL_SWSURFACE), nullptr) << SDL_GetError();
        ASSERT_GE(SDL_NumJoysticks(), 1);
        joystick_ = SDL_JoystickOpen(0);
        ASSERT_NE(joystick_, nullptr) << SDL_GetError();
    }
    void TearDown() override { delete window_; }
    void set(const Switch& s, bool closed) { window_->set(s.port, s.bit, closed); }

    Reset reset_;
    TempDir dir_;
    Window* window_ = nullptr;
    SDL_Joystick* joystick_ = nullptr;
};

TEST_F(Gp2xPad, IsJoystickZeroWithNineteenButtonsAndNothingHeldAtRest) {
    EXPECT_STREQ(SDL_JoystickName(0), "GP2X pad");
    EXPECT_EQ(SDL_JoystickNumButtons(joystick_), 19);
    EXPECT_EQ(SDL_JoystickNumAxes(joystick_), 0);
    EXPECT_EQ(SDL_JoystickNumHats(joystick_), 0);
    EXPECT_TRUE(poll_buttons().empty());
    // The ports' other pins are no buttons.
    window_->reg(gpio_c) = 0xFF00;
    window_->reg(gpio_d) = static_cast<Uint16>((1u << 7) | (1u << 6) | (1u << 11));
    window_->reg(gpio_m) = 0x00FF;
    EXPECT_TRUE(poll_buttons().empty());
    for (int b = 0; b < 19; ++b) {
        EXPECT_EQ(SDL_JoystickGetButton(joystick_, b), 0) << "button " << b;
    }
}

TEST_F(Gp2xPad, EachSwitchIsTheButtonOfItsRolePressedAndReleased) {
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        set(s, true);
        EXPECT_EQ(poll_buttons(), (std::vector<Button>{{s.role, true}}));
        EXPECT_EQ(SDL_JoystickGetButton(joystick_, s.role), 1);
        // Held: nothing more.
        EXPECT_TRUE(poll_buttons().empty());
        set(s, false);
        EXPECT_EQ(poll_buttons(), (std::vector<Button>{{s.role, false}}));
        EXPECT_EQ(SDL_JoystickGetButton(joystick_, s.role), 0);
    }
}

// The stick rolled once round, each step closing the next switch as the one
// before opens, both seen by one poll: the diagonals are their own buttons,
// and the release comes first, so that the last event is the press.
TEST_F(Gp2xPad, TheStickRolledRoundReportsEveryDiagonalReleaseFirst) {
    const PadButton round[] = {pad_up,        pad_up_right, pad_right,   pad_down_right, pad_down,
                               pad_down_left, pad_left,     pad_up_left, pad_up};
    set(by_role(round[0]), true);
    EXPECT_EQ(poll_buttons(), (std::vector<Button>{{pad_up, true}}));
    for (size_t i = 1; i < sizeof round / sizeof round[0]; ++i) {
        SCOPED_TRACE(by_role(round[i]).name);
        set(by_role(round[i - 1]), false);
        set(by_role(round[i]), true);
        EXPECT_EQ(poll_buttons(), (std::vector<Button>{{round[i - 1], false}, {round[i], true}}));
    }
}

// A diagonal closed with both its neighbours, and buttons on all three ports
// at once: every switch as it is, in the order of the buttons.
TEST_F(Gp2xPad, SwitchesSeenAtOnceAreEachReported) {
    for (PadButton b :
         {pad_up, pad_up_left, pad_left, pad_select, pad_b, pad_vol_down, pad_click}) {
        set(by_role(b), true);
    }
    EXPECT_EQ(poll_buttons(), (std::vector<Button>{{pad_up, true},
                                                   {pad_up_left, true},
                                                   {pad_left, true},
                                                   {pad_select, true},
                                                   {pad_b, true},
                                                   {pad_vol_down, true},
                                                   {pad_click, true}}));
    set(by_role(pad_up_left), false);
    set(by_role(pad_click), false);
    set(by_role(pad_a), true);
    EXPECT_EQ(poll_buttons(),
              (std::vector<Button>{{pad_up_left, false}, {pad_click, false}, {pad_a, true}}));
}

// Without /dev/mem there is no pad, and the Linux driver's devices are as
// they were; with it the pad comes first, and the driver still looks past
// the event devices (there are none) for the joystick ones.
TEST(Gp2xPadAbsent, TheLinuxDriverServesAsBeforeAndThePadComesFirst) {
    Reset reset;
    TempDir dir;
    js0_path = dir.path + "/js0";
    close(open(js0_path.c_str(), O_WRONLY | O_CREAT, 0600));
    const char* device = "/dev/input/js0";

    window_path.clear();
    mem_opens = 0;
    ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    EXPECT_GE(mem_opens, 1) << "the driver never asked for /dev/mem";
    ASSERT_EQ(SDL_NumJoysticks(), 1);
    EXPECT_STREQ(SDL_JoystickName(0), device);
    SDL_Quit();

    window_path = dir.path + "/mem";
    {
        Window window(window_path);
        ASSERT_EQ(SDL_Init(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        ASSERT_EQ(SDL_NumJoysticks(), 2);
        EXPECT_STREQ(SDL_JoystickName(0), "GP2X pad");
        EXPECT_STREQ(SDL_JoystickName(1), device);
        SDL_Quit();
    }
}

// Standard output, while it is redirected into a file.
class StdoutCapture {
  public:
    explicit StdoutCapture(const std::string& path) : path_(path) {
        std::fflush(stdout);
        saved_ = dup(1);
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 1);
        close(fd);
    }
    std::string end() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, 1);
            close(saved_);
            saved_ = -1;
        }
        std::string text;
        if (FILE* f = std::fopen(path_.c_str(), "r")) {
            char buf[512];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
                text.append(buf, n);
            }
            std::fclose(f);
        }
        return text;
    }
    ~StdoutCapture() { end(); }

  private:
    std::string path_;
    int saved_ = -1;
};

// Started with no controlling terminal and no console (as from the GP2X's
// menu), the framebuffer driver still gives its video, says it goes without
// the console's keyboard, and the pad works beside it; at the end it clears
// the display it took.
TEST(FbconWithoutConsole, VideoStartsAndThePadStillWorks) {
    Reset reset;
    // The condition itself: this process has no controlling terminal.
    int tty = __real_open("/dev/tty", O_RDWR);
    if (tty >= 0) {
        close(tty);
        FAIL() << "the test has a controlling terminal: run it under setsid (tests/sdl/run.sh)";
    }

    TempDir dir;
    std::string fb = dir.path + "/fb";
    int fd = open(fb.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, fb_w * fb_h * 2), 0);
    ASSERT_EQ(fstat(fd, &fb_stat), 0);
    void* p = mmap(nullptr, fb_w * fb_h * 2, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    ASSERT_NE(p, MAP_FAILED);
    const volatile Uint16* pixels = static_cast<const volatile Uint16*>(p);
    window_path = dir.path + "/mem";
    Window window(window_path);

    setenv("SDL_VIDEODRIVER", "fbcon", 1);
    setenv("SDL_FBDEV", fb.c_str(), 1);
    setenv("SDL_NOMOUSE", "1", 1);
    StdoutCapture out(dir.path + "/stdout");
    int init = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    std::string said = out.end();
    ASSERT_EQ(init, 0) << SDL_GetError();
    EXPECT_NE(said.find("without the console's keyboard"), std::string::npos) << said;
    char driver[32] = "";
    EXPECT_STREQ(SDL_VideoDriverName(driver, sizeof driver), "fbcon");

    SDL_Surface* screen = SDL_SetVideoMode(fb_w, fb_h, 16, SDL_SWSURFACE);
    ASSERT_NE(screen, nullptr) << SDL_GetError();
    SDL_Rect r = {10, 20, 30, 40};
    SDL_FillRect(screen, &r, 0xF800);
    SDL_UpdateRect(screen, 0, 0, 0, 0);
    EXPECT_EQ(pixels[25 * fb_w + 15], 0xF800);
    EXPECT_EQ(pixels[5 * fb_w + 5], 0);

    ASSERT_NE(SDL_JoystickOpen(0), nullptr) << SDL_GetError();
    window.set(gpio_c, 12, true);
    EXPECT_EQ(poll_buttons(), (std::vector<Button>{{pad_a, true}}));

    SDL_Quit();
    EXPECT_EQ(pixels[25 * fb_w + 15], 0) << "the display was not cleared at the end";

    munmap(const_cast<Uint16*>(pixels), fb_w * fb_h * 2);
}

} // namespace
