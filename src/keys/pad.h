// The pad's buttons and the roles they play, declared once: the number SDL
// gives each button on joystick 0, the role's name in the PAD section, and
// the role a button plays under switch_keys and a turned picture.
#pragma once

// Each role: its name and its button number, which is also the role's.
#define DRAVILUNE_PAD_ROLES(ROLE)                                                                  \
    ROLE(up, 0)                                                                                    \
    ROLE(up_left, 1)                                                                               \
    ROLE(left, 2)                                                                                  \
    ROLE(down_left, 3)                                                                             \
    ROLE(down, 4)                                                                                  \
    ROLE(down_right, 5)                                                                            \
    ROLE(right, 6)                                                                                 \
    ROLE(up_right, 7)                                                                              \
    ROLE(start, 8)                                                                                 \
    ROLE(select, 9)                                                                                \
    ROLE(l, 10)                                                                                    \
    ROLE(r, 11)                                                                                    \
    ROLE(a, 12)                                                                                    \
    ROLE(b, 13)                                                                                    \
    ROLE(x, 14)                                                                                    \
    ROLE(y, 15)                                                                                    \
    ROLE(vol_up, 16)                                                                               \
    ROLE(vol_down, 17)                                                                             \
    ROLE(click, 18)

// The pad's buttons, as SDL numbers them on joystick 0: each is the role it plays.
enum PadButton {
#define DRAVILUNE_PAD_ENUM(name, number) pad_##name = number,
    DRAVILUNE_PAD_ROLES(DRAVILUNE_PAD_ENUM)
#undef DRAVILUNE_PAD_ENUM
};

// A role of the pad: its key in the PAD section and its button on the original.
struct PadRole {
    const char* name;
    int button;
};
const int pad_role_count = 19;
// The roles in the order of their numbers: pad_roles[n].button is n.
extern const PadRole pad_roles[pad_role_count];

// The role a button of the pad plays, pressed or released, the one place a
// button becomes its role: with switch_keys the directions exchanged with
// buttons 12 to 15, then the directions turned by turn degrees
// (pad_direction_turned). Select and the buttons from 16 up are themselves.
int pad_role(int button, bool switch_keys, int turn);
// The role a direction plays on a picture turned `degrees` counter-clockwise
// (0, 90, 180 or 270), so that it points the same way on the picture as the
// direction does on the pad: under 90 up is right, right is down and up-left
// is up-right. Every other role, and another angle, stays as it is.
int pad_direction_turned(int role, int degrees);
