// The visible bell of the console emulation: BEL flashes the text area for
// bell_flash_ms, one flash at a time (a BEL during a flash adds nothing).
#pragma once

const long long bell_flash_ms = 100;

class BellFlash {
  public:
    // A BEL at now_ms: true when a flash starts.
    bool ring(long long now_ms);
    // True, once, when the flash showing has had its time at now_ms.
    bool ends(long long now_ms);
    bool showing() const { return on; }
    // How long until the flash showing ends, 0 when it is due or none shows.
    long long left(long long now_ms) const;
    void stop() { on = false; }

  private:
    bool on = false;
    long long began = 0;
};
