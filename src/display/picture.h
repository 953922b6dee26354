// The background picture: its declared size and its loading.
#pragma once

// Loads the picture at path (if any) as background_surface, keeping the old
// one when it cannot be loaded, copies it onto the screen and updates it all.
// A picture that declares a side above picture_side_limit is refused with a
// message before it is decoded.
void load_background(const char* path);
const int picture_side_limit = 4096;
// From now on an opaque picture is loaded stretched to w x h (nearest
// neighbour), as the text area of a screen larger than the classic one
// wants; 0 x 0 (the start) loads it as it is.
void set_background_fit(int w, int h);
// The width and height a PNG, GIF, BMP or JPEG file declares; false otherwise.
bool picture_size(const char* path, long long* w, long long* h);
