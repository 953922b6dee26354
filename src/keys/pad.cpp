// The roles of the pad's buttons.
#include "keys/pad.h"

const PadRole pad_roles[pad_role_count] = {
#define DRAVILUNE_PAD_ENTRY(name, number) {#name, number},
    DRAVILUNE_PAD_ROLES(DRAVILUNE_PAD_ENTRY)
#undef DRAVILUNE_PAD_ENTRY
};

// The table holds every role, each at its own number.
#define DRAVILUNE_PAD_COUNT(name, number) +1
static_assert(0 DRAVILUNE_PAD_ROLES(DRAVILUNE_PAD_COUNT) == pad_role_count, "one entry per role");
#undef DRAVILUNE_PAD_COUNT

// The pad's directions exchanged with buttons 12 to 15.
static int switched_button(int button) {
    switch (button) {
    case pad_up:
        return pad_y;
    case pad_left:
        return pad_a;
    case pad_down:
        return pad_x;
    case pad_right:
        return pad_b;
    case pad_a:
        return pad_left;
    case pad_b:
        return pad_right;
    case pad_x:
        return pad_down;
    case pad_y:
        return pad_up;
    default:
        return button;
    }
}

int pad_direction_turned(int role, int degrees) {
    if (role < pad_up || role > pad_up_right || degrees % 90 != 0 || degrees < 0 || degrees > 270)
        return role;
    // The eight directions go round counter-clockwise from up, 45 degrees apart.
    return (role + 8 - degrees / 45) % 8;
}

int pad_role(int button, bool switch_keys, int turn) {
    return pad_direction_turned(switch_keys ? switched_button(button) : button, turn);
}
