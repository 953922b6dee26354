// Our patches to the classic SDL 1.2, on the patched library itself: the
// GP2X pad read from a register window of our own, the framebuffer driver
// started with no console terminal, and the bare KMS driver. open, ioctl and
// read are wrapped at link time (-Wl,--wrap), and stat for one device:
// "/dev/mem" opens the test's window file, a file of ours plays the
// framebuffer, another a joystick device of the Linux driver's, another a DRM
// card (its ioctls answered by FakeCard) and a pipe an evdev keyboard; no
// console, DRM card or input device of this machine can be reached.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <drm.h>
#include <drm_mode.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "keys/pad.h"
#include "stand_in_fb.h"

namespace {

// What the wrapped calls stand in for.
std::string window_path; // "/dev/mem"; empty: there is none
int mem_opens = 0;
std::string js0_path; // "/dev/input/js0"; empty: there is none
struct stat fb_stat;  // the framebuffer's file, when st_ino is set

bool is_fb(int fd) {
    return same_file(fd, fb_stat);
}

// A DRM card with one connector (a 1024x768 mode, then the preferred
// 640x480), one encoder and one CRTC showing another program's framebuffer
// at 800x600. Its dumb buffers are slices of its file, mapped as the kernel
// maps them; each ioctl the driver makes is logged by name.
struct FakeCard {
    enum : Uint32 { crtc = 31, connector = 41, encoder = 51, previous_fb = 77 };
    static const off_t slice = 4 << 20; // the file's bytes per dumb buffer
    std::string path;                   // the file standing in for /dev/dri/card0
    struct stat file {};
    bool master_held = false; // by another program
    bool master = false;      // the driver's
    bool flips = true;        // PAGE_FLIP offered
    bool takes_rgb565 = true; // ADDFB at depth 16
    std::vector<std::string> log;
    struct Dumb {
        Uint32 width, height, bpp, pitch;
    };
    std::vector<Dumb> dumbs;      // by handle - 1
    std::map<Uint32, Uint32> fbs; // framebuffer id: dumb handle
    Uint32 shown = previous_fb;   // the CRTC's framebuffer
    std::string shown_mode = "800x600";
    std::vector<drm_clip_rect> dirty;
    std::deque<drm_event_vblank> events; // read from the card

    static drm_mode_modeinfo mode(Uint16 w, Uint16 h, bool preferred) {
        drm_mode_modeinfo m{};
        m.hdisplay = w;
        m.vdisplay = h;
        m.vrefresh = 60;
        m.type = DRM_MODE_TYPE_DRIVER | (preferred ? DRM_MODE_TYPE_PREFERRED : 0);
        std::snprintf(m.name, sizeof m.name, "%dx%d", w, h);
        return m;
    }
    const Uint8* bytes = nullptr; // the file, mapped

    explicit FakeCard(const std::string& file_path) : path(file_path) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, 4 * slice) != 0 || fstat(fd, &file) != 0) {
            ADD_FAILURE() << "no card file " << path << ": " << std::strerror(errno);
        }
        void* p = mmap(nullptr, 4 * slice, PROT_READ, MAP_SHARED, fd, 0);
        close(fd);
        if (p != MAP_FAILED) {
            bytes = static_cast<const Uint8*>(p);
        }
    }
    ~FakeCard() {
        if (bytes) {
            munmap(const_cast<Uint8*>(bytes), 4 * slice);
        }
    }
    // The pixel (x, y) of what the CRTC shows, at its buffer's depth.
    Uint32 pixel(int x, int y) const {
        auto fb = fbs.find(shown);
        if (fb == fbs.end() || !bytes) {
            return 0xDEADBEEF;
        }
        const Dumb& d = dumbs[fb->second - 1];
        const Uint8* at = bytes + (fb->second - 1) * slice + y * d.pitch + x * (d.bpp / 8);
        Uint32 v = 0;
        std::memcpy(&v, at, d.bpp / 8);
        return v;
    }
    int ioctl(unsigned long request, void* arg);
};
FakeCard* card = nullptr;

// An evdev keyboard: a pipe whose read end is /dev/input/event0.
int keyboard_pipe[2] = {-1, -1};
struct stat keyboard_stat;
bool keyboard_grabbed = false;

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
    // This machine's DRM cards and input devices are never reached.
    if (std::strncmp(path, "/dev/dri/", 9) == 0) {
        if (card != nullptr && std::strcmp(path, "/dev/dri/card0") == 0) {
            return __real_open(card->path.c_str(), O_RDWR);
        }
        errno = ENOENT;
        return -1;
    }
    if (std::strncmp(path, "/dev/input/event", 16) == 0) {
        if (keyboard_pipe[0] >= 0 && std::strcmp(path, "/dev/input/event0") == 0) {
            return dup(keyboard_pipe[0]);
        }
        errno = ENOENT;
        return -1;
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
    if (is_fb(fd))
        return fb_ioctl(request, arg);
    if (card != nullptr && same_file(fd, card->file)) {
        return card->ioctl(request, arg);
    }
    if (keyboard_pipe[0] >= 0 && same_file(fd, keyboard_stat)) {
        if (_IOC_TYPE(request) == 'E' && _IOC_NR(request) == 0x90) { // EVIOCGRAB
            keyboard_grabbed = arg != nullptr;
            return 0;
        }
        if (_IOC_TYPE(request) == 'E' && _IOC_NR(request) >= 0x20 && _IOC_NR(request) < 0x40) {
            // EVIOCGBIT: EV_KEY, and every key
            unsigned char* bits = static_cast<unsigned char*>(arg);
            size_t size = _IOC_SIZE(request);
            std::memset(bits, 0, size);
            if (_IOC_NR(request) == 0x20) {
                bits[EV_KEY / 8] |= 1 << (EV_KEY % 8);
            } else if (_IOC_NR(request) == 0x20 + EV_KEY) {
                std::memset(bits, 0xFF, size);
            }
            return static_cast<int>(size);
        }
        errno = ENOTTY;
        return -1;
    }
    // No virtual terminal or keyboard of this machine is ever touched.
    if ((request & 0xFF00) == 0x5600 || (request & 0xFF00) == 0x4B00) {
        errno = ENOTTY;
        return -1;
    }
    return __real_ioctl(fd, request, arg);
}

extern "C" ssize_t __real_read(int fd, void* buf, size_t n);

// The card's events, one at a time; none waiting: EAGAIN, as a card
// opened non-blocking answers.
extern "C" ssize_t __wrap_read(int fd, void* buf, size_t n) {
    if (card != nullptr && same_file(fd, card->file)) {
        if (card->events.empty() || n < sizeof(drm_event_vblank)) {
            errno = EAGAIN;
            return -1;
        }
        std::memcpy(buf, &card->events.front(), sizeof(drm_event_vblank));
        card->events.pop_front();
        return sizeof(drm_event_vblank);
    }
    return __real_read(fd, buf, n);
}

int FakeCard::ioctl(unsigned long request, void* arg) {
    switch (request) {
    case DRM_IOCTL_SET_MASTER:
        log.push_back("SET_MASTER");
        if (master_held) {
            errno = EBUSY;
            return -1;
        }
        master = true;
        return 0;
    case DRM_IOCTL_DROP_MASTER:
        log.push_back("DROP_MASTER");
        master = false;
        return 0;
    case DRM_IOCTL_MODE_GETRESOURCES: {
        auto* r = static_cast<drm_mode_card_res*>(arg);
        if (r->count_crtcs >= 1 && r->crtc_id_ptr) {
            reinterpret_cast<Uint32*>(r->crtc_id_ptr)[0] = crtc;
        }
        if (r->count_connectors >= 1 && r->connector_id_ptr) {
            reinterpret_cast<Uint32*>(r->connector_id_ptr)[0] = connector;
        }
        if (r->count_encoders >= 1 && r->encoder_id_ptr) {
            reinterpret_cast<Uint32*>(r->encoder_id_ptr)[0] = encoder;
        }
        r->count_fbs = 0;
        r->count_crtcs = r->count_connectors = r->count_encoders = 1;
        r->min_width = r->min_height = 1;
        r->max_width = r->max_height = 4096;
        return 0;
    }
    case DRM_IOCTL_MODE_GETCONNECTOR: {
        auto* c = static_cast<drm_mode_get_connector*>(arg);
        if (c->connector_id != connector) {
            errno = ENOENT;
            return -1;
        }
        // The connector is probed for the master alone: without it, as no
        // program probed it yet, it has no modes.
        const Uint32 modes = master ? 2 : 0;
        if (modes && c->count_modes >= modes && c->modes_ptr) {
            auto* m = reinterpret_cast<drm_mode_modeinfo*>(c->modes_ptr);
            m[0] = mode(1024, 768, false);
            m[1] = mode(640, 480, true);
        }
        if (c->count_encoders >= 1 && c->encoders_ptr) {
            reinterpret_cast<Uint32*>(c->encoders_ptr)[0] = encoder;
        }
        c->count_modes = modes;
        c->count_encoders = 1;
        c->count_props = 0;
        c->encoder_id = encoder;
        c->connector_type = DRM_MODE_CONNECTOR_VIRTUAL;
        c->connection = 1; // connected
        return 0;
    }
    case DRM_IOCTL_MODE_GETENCODER: {
        auto* e = static_cast<drm_mode_get_encoder*>(arg);
        e->crtc_id = crtc;
        e->possible_crtcs = 1;
        return 0;
    }
    case DRM_IOCTL_MODE_GETCRTC: {
        auto* c = static_cast<drm_mode_crtc*>(arg);
        log.push_back("GETCRTC");
        c->fb_id = previous_fb;
        c->x = c->y = 0;
        c->mode_valid = 1;
        c->mode = mode(800, 600, false);
        return 0;
    }
    case DRM_IOCTL_MODE_CREATE_DUMB: {
        auto* d = static_cast<drm_mode_create_dumb*>(arg);
        d->pitch = d->width * (d->bpp / 8);
        d->size = static_cast<Uint64>(d->pitch) * d->height;
        if (d->size > static_cast<Uint64>(slice)) {
            errno = ENOMEM;
            return -1;
        }
        dumbs.push_back({d->width, d->height, d->bpp, d->pitch});
        d->handle = static_cast<Uint32>(dumbs.size());
        log.push_back("CREATE_DUMB " + std::to_string(d->bpp));
        return 0;
    }
    case DRM_IOCTL_MODE_ADDFB: {
        auto* f = static_cast<drm_mode_fb_cmd*>(arg);
        log.push_back("ADDFB " + std::to_string(f->depth));
        if (f->depth == 16 && !takes_rgb565) {
            errno = EINVAL;
            return -1;
        }
        f->fb_id = 100 + f->handle;
        fbs[f->fb_id] = f->handle;
        return 0;
    }
    case DRM_IOCTL_MODE_MAP_DUMB: {
        auto* m = static_cast<drm_mode_map_dumb*>(arg);
        m->offset = (m->handle - 1) * slice;
        return 0;
    }
    case DRM_IOCTL_MODE_SETCRTC: {
        auto* c = static_cast<drm_mode_crtc*>(arg);
        log.push_back("SETCRTC " + std::to_string(c->fb_id) + " " +
                      (c->mode_valid ? c->mode.name : "off"));
        shown = c->fb_id;
        shown_mode = c->mode_valid ? c->mode.name : "off";
        return 0;
    }
    case DRM_IOCTL_MODE_PAGE_FLIP: {
        auto* f = static_cast<drm_mode_crtc_page_flip*>(arg);
        log.push_back("PAGE_FLIP " + std::to_string(f->fb_id));
        if (!flips) {
            errno = EINVAL;
            return -1;
        }
        if (!events.empty()) {
            errno = EBUSY; // the last flip's event was not read
            return -1;
        }
        shown = f->fb_id;
        if (f->flags & DRM_MODE_PAGE_FLIP_EVENT) {
            drm_event_vblank e{};
            e.base.type = DRM_EVENT_FLIP_COMPLETE;
            e.base.length = sizeof e;
            e.user_data = f->user_data;
            events.push_back(e);
        }
        return 0;
    }
    case DRM_IOCTL_MODE_DIRTYFB: {
        auto* d = static_cast<drm_mode_fb_dirty_cmd*>(arg);
        log.push_back("DIRTYFB " + std::to_string(d->fb_id));
        auto* clips = reinterpret_cast<drm_clip_rect*>(d->clips_ptr);
        dirty.assign(clips, clips + d->num_clips);
        return 0;
    }
    case DRM_IOCTL_MODE_RMFB:
        log.push_back("RMFB " + std::to_string(*static_cast<Uint32*>(arg)));
        return 0;
    case DRM_IOCTL_MODE_DESTROY_DUMB:
        log.push_back("DESTROY_DUMB");
        return 0;
    default:
        errno = EINVAL;
        return -1;
    }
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
        card = nullptr;
        for (int& fd : keyboard_pipe) {
            if (fd >= 0) {
                close(fd);
            }
            fd = -1;
        }
        keyboard_stat = {};
        keyboard_grabbed = false;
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

// The bare KMS driver on FakeCard, which plays the card in each test as its
// case sets it; the program's 320x240 picture centred on the 640x480 mode.
class Kms : public ::testing::Test {
  protected:
    void SetUp() override {
        fake = std::make_unique<FakeCard>(dir.path + "/card0");
        card = fake.get();
        setenv("SDL_VIDEODRIVER", "kmsdrm", 1);
    }
    // SDL's video started, its lines on standard output read; what the card
    // was asked until then moved into `started`.
    void start() {
        StdoutCapture out(dir.path + "/stdout");
        int init = SDL_Init(SDL_INIT_VIDEO);
        if (init == 0) {
            screen = SDL_SetVideoMode(320, 240, 16, SDL_SWSURFACE | SDL_FULLSCREEN);
        }
        said = out.end();
        ASSERT_EQ(init, 0) << SDL_GetError();
        ASSERT_NE(screen, nullptr) << SDL_GetError();
        started.swap(fake->log);
    }
    void fill(Sint16 x, Sint16 y, Uint16 w, Uint16 h, Uint32 colour) {
        SDL_Rect r = {x, y, w, h};
        SDL_FillRect(screen, &r, colour);
        SDL_UpdateRects(screen, 1, &r);
    }
    TempDir dir;
    std::unique_ptr<FakeCard> fake;
    Reset reset; // before the card goes: SDL_Quit while it is there
    SDL_Surface* screen = nullptr;
    std::string said;
    std::vector<std::string> started;
};

// Where the card flips but takes no RGB565 (as virtio-gpu): XRGB8888
// buffers, the preferred mode, each update shown by a flip into the buffer
// that holds it and what the other buffer missed, and at the end the CRTC
// restored to the other program's framebuffer and mode.
TEST_F(Kms, FlipsXrgbBuffersAndRestoresTheCrtc) {
    fake->takes_rgb565 = false;
    start();
    EXPECT_NE(said.find("bare KMS on /dev/dri/card0: 640x480"), std::string::npos) << said;
    char driver[32] = "";
    EXPECT_STREQ(SDL_VideoDriverName(driver, sizeof driver), "kmsdrm");
    // SDL's first picture, black, flipped in twice.
    EXPECT_EQ(started, (std::vector<std::string>{
                           "SET_MASTER", "GETCRTC", "CREATE_DUMB 16", "ADDFB 16", "DESTROY_DUMB",
                           "CREATE_DUMB 32", "ADDFB 24", "CREATE_DUMB 32", "ADDFB 24",
                           "SETCRTC 102 640x480", "PAGE_FLIP 103", "PAGE_FLIP 102"}));

    fill(10, 20, 30, 40, 0xF81F); // magenta: red 0x1F, blue 0x1F
    EXPECT_EQ(fake->shown, 103u);
    EXPECT_EQ(fake->pixel(160 + 15, 120 + 25), 0xF800F8u);
    EXPECT_EQ(fake->pixel(160 + 5, 120 + 5), 0u);
    EXPECT_EQ(fake->pixel(159, 119), 0u);
    // Green 0x3F at the edge of the picture: into the top bits of its byte.
    fill(319, 239, 1, 1, 0x07E0);
    EXPECT_EQ(fake->shown, 102u);
    EXPECT_EQ(fake->pixel(160 + 319, 120 + 239), 0x00FC00u);
    EXPECT_EQ(fake->pixel(160 + 15, 120 + 25), 0xF800F8u) << "the first update missed";
    EXPECT_EQ(fake->log, (std::vector<std::string>{"PAGE_FLIP 103", "PAGE_FLIP 102"}));
    fake->log.clear();

    SDL_Quit();
    EXPECT_EQ(fake->shown, static_cast<Uint32>(FakeCard::previous_fb));
    EXPECT_EQ(fake->shown_mode, "800x600");
    EXPECT_EQ(fake->log, (std::vector<std::string>{"SETCRTC 77 800x600", "RMFB 102", "DESTROY_DUMB",
                                                   "RMFB 103", "DESTROY_DUMB", "DROP_MASTER"}));
}

// Where the card offers no flip, the buffer shown is drawn in and told by
// DIRTYFB of the rectangle; a card that takes RGB565 gets the surface's
// pixels as they are.
TEST_F(Kms, WithoutFlipsDrawsIntoTheBufferShownAndMarksItDirty) {
    fake->flips = false;
    start();
    // The first flip refused, the driver stays on the buffer set.
    EXPECT_EQ(started,
              (std::vector<std::string>{"SET_MASTER", "GETCRTC", "CREATE_DUMB 16", "ADDFB 16",
                                        "CREATE_DUMB 16", "ADDFB 16", "SETCRTC 101 640x480",
                                        "PAGE_FLIP 102", "DIRTYFB 101", "DIRTYFB 101"}));
    EXPECT_NE(said.find("/dev/dri/card0 flips no page"), std::string::npos) << said;
    fill(10, 20, 30, 40, 0xF81F);
    fill(0, 0, 2, 2, 0x1234);
    EXPECT_EQ(fake->log, (std::vector<std::string>{"DIRTYFB 101", "DIRTYFB 101"}));
    EXPECT_EQ(fake->shown, 101u);
    EXPECT_EQ(fake->pixel(160 + 15, 120 + 25), 0xF81Fu);
    EXPECT_EQ(fake->pixel(160 + 1, 120 + 1), 0x1234u);
    ASSERT_EQ(fake->dirty.size(), 1u);
    EXPECT_EQ(fake->dirty[0].x1, 160);
    EXPECT_EQ(fake->dirty[0].y1, 120);
    EXPECT_EQ(fake->dirty[0].x2, 162);
    EXPECT_EQ(fake->dirty[0].y2, 122);
}

// Another program holding the display (DRM master): SDL's video does not
// start, its error names the card, and nothing is set on the card.
TEST_F(Kms, AnotherProgramsMasterRefusesTheVideoNamingTheCard) {
    fake->master_held = true;
    EXPECT_NE(SDL_Init(SDL_INIT_VIDEO), 0);
    EXPECT_STREQ(SDL_GetError(),
                 "Another program holds the display of /dev/dri/card0 (DRM master)");
    EXPECT_EQ(fake->log, (std::vector<std::string>{"SET_MASTER"}));
}

// Keys from an evdev keyboard, taken for the program alone: keysyms and the
// US layout's characters with Shift, Caps Lock and Ctrl; the kernel's repeats
// are not given, releases are, and other event types are passed over.
TEST_F(Kms, EvdevKeysBecomeKeysymsAndCharacters) {
    ASSERT_EQ(pipe2(keyboard_pipe, O_NONBLOCK), 0);
    ASSERT_EQ(fstat(keyboard_pipe[0], &keyboard_stat), 0);
    start();
    EXPECT_TRUE(keyboard_grabbed);
    SDL_EnableUNICODE(1);
    struct Press {
        int code, value;
    };
    const std::vector<Press> presses = {
        {KEY_A, 1},        {KEY_A, 2},         {KEY_A, 0},         {KEY_LEFTSHIFT, 1},
        {KEY_2, 1},        {KEY_SLASH, 1},     {KEY_LEFTSHIFT, 0}, {KEY_CAPSLOCK, 1},
        {KEY_Q, 1},        {KEY_1, 1},         {KEY_CAPSLOCK, 0},  {KEY_CAPSLOCK, 1},
        {KEY_LEFTCTRL, 1}, {KEY_D, 1},         {KEY_LEFTCTRL, 0},  {KEY_ENTER, 1},
        {KEY_UP, 1},       {KEY_BACKSPACE, 1}, {KEY_KP7, 1},       {KEY_KP7, 0},
        {KEY_NUMLOCK, 1},  {KEY_KP7, 1},
    };
    std::vector<input_event> events;
    for (const Press& p : presses) {
        input_event e{};
        e.type = EV_KEY;
        e.code = static_cast<Uint16>(p.code);
        e.value = p.value;
        events.push_back(e);
        input_event sync{};
        sync.type = EV_SYN;
        events.push_back(sync);
    }
    size_t bytes = events.size() * sizeof events[0];
    ASSERT_EQ(write(keyboard_pipe[1], events.data(), bytes), static_cast<ssize_t>(bytes));

    std::vector<std::string> seen;
    SDL_Event ev;
    SDL_PumpEvents();
    while (SDL_PollEvent(&ev)) {
        if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
            seen.push_back(std::string(ev.type == SDL_KEYDOWN ? "+" : "-") +
                           SDL_GetKeyName(ev.key.keysym.sym) + " " +
                           std::to_string(ev.key.keysym.unicode));
        }
    }
    EXPECT_EQ(seen,
              (std::vector<std::string>{
                  "+a 97",         "-a 0",         "+left shift 0", "+2 64",      "+/ 63",
                  "-left shift 0", "+caps lock 0", "+q 81",         "+1 49",      "-caps lock 0",
                  "+left ctrl 0",  "+d 4",         "-left ctrl 0",  "+return 13", "+up 0",
                  "+backspace 8",  "+[7] 0",       "-[7] 0",        "+numlock 0", "+[7] 55",
              }));
}

} // namespace
