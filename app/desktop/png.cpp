/*
 * Writes RGBA pixels to a PNG file through stb_image_write, whose functions are compiled in here
 * as statics.
 */
#include <string>
#include <vector>

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "app/desktop/desktop.h"

namespace pd::app {

bool WritePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    // Multiplying as size_t avoids int overflow; 450x800 needs 1,440,000 bytes. A larger buffer is
    // accepted.
    if (w <= 0 || h <= 0 || rgba.size() < size_t(w) * size_t(h) * 4) return false;
    return stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4) != 0;
}

}  // namespace pd::app
