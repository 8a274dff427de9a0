#pragma once

#include <cstddef>

// The product's word mark as a PNG file (127 x 30 pixels, RGBA), shared by the
// editor, which paints it, and the HTML manual, which embeds it.
extern const unsigned char logoPng[];
extern const std::size_t logoPngSize;
