// The bell's flash: when it starts and ends.
#include "console/bell.h"

// Times one flash on the caller's clock: ring starts it, left gives the wait that remains, and
// ends clears it after bell_flash_ms.
bool BellFlash::ring(long long now_ms) {
    if (on)
        return false;
    on = true;
    began = now_ms;
    return true;
}

bool BellFlash::ends(long long now_ms) {
    if (!on || now_ms - began < bell_flash_ms)
        return false;
    on = false;
    return true;
}

long long BellFlash::left(long long now_ms) const {
    if (!on || now_ms - began >= bell_flash_ms)
        return 0;
    return bell_flash_ms - (now_ms - began);
}
