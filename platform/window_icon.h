// window_icon.h -- the window's icon, a 64 x 64 32-bit TGA compiled into the binary
#pragma once

extern const unsigned char windowIconTga[];
extern const unsigned windowIconTgaSize;
