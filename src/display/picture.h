// The background picture: its declared size and its loading.
#pragma once

// Loads the picture at path (if any) as background_surface, keeping the old
// one when it cannot be loaded, copies it onto the screen and updates it all.
// A picture that declares a side above picture_side_limit is refused with a
// message before it is decoded.
void load_background(const char* path);
const int picture_side_limit = 4096;
// The width and height a PNG, GIF, BMP or JPEG file declares; false otherwise.
bool picture_size(const char* path, long long* w, long long* h);
