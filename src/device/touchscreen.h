// The touchscreen reader.
#pragma once

#include <cstdint>
#include <string>

struct TouchSample {
    uint16_t pressure;
    uint16_t x;
    uint16_t y;
    uint8_t rest[10];
};

class VornaTouchscreen {
  public:
    explicit VornaTouchscreen(const char* path = "/dev/touchscreen/wm97xx");
    ~VornaTouchscreen();
    VornaTouchscreen(const VornaTouchscreen&) = delete;
    VornaTouchscreen& operator=(const VornaTouchscreen&) = delete;

    bool OpenDevice();
    bool ReadSample();
    bool isPressed() const;

    int screen_x;
    int screen_y;

  private:
    std::string path;
    int fd;
    TouchSample sample;
};
