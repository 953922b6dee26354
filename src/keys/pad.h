// The pad's buttons and the roles they play.
#pragma once

// The pad's buttons, as SDL numbers them on joystick 0: each is the role it plays.
enum PadButton {
    pad_up = 0,
    pad_up_left = 1,
    pad_left = 2,
    pad_down_left = 3,
    pad_down = 4,
    pad_down_right = 5,
    pad_right = 6,
    pad_up_right = 7,
    pad_start = 8,
    pad_select = 9,
    pad_l = 10,
    pad_r = 11,
    pad_a = 12,
    pad_b = 13,
    pad_x = 14,
    pad_y = 15,
    pad_vol_up = 16,
    pad_vol_down = 17,
    pad_click = 18,
};

// The role a pressed button plays: with switch_keys the directions exchanged
// with buttons 12 to 15, else the button itself.
int pad_button_pressed(int button, bool switch_keys);
// The role a direction plays on a picture turned `degrees` counter-clockwise
// (0, 90, 180 or 270), so that it points the same way on the picture as the
// direction does on the pad: under 90 up is right, right is down and up-left
// is up-right. Every other role, and another angle, stays as it is.
int pad_direction_turned(int role, int degrees);
