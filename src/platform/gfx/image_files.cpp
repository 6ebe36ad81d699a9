// Export of the canvas as a 24-bit BMP and, when built with libpng, as a PNG.
#include "platform/gfx/canvas.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <vector>
#ifdef VELDARIN_HAVE_PNG
#include <png.h>
#endif

namespace gfx {
namespace {
// Appends the low `bytes` bytes of `v`, least significant first, as the BMP header fields need;
// for example v = 54 with bytes = 4 appends 36 00 00 00.
void put_le(std::vector<unsigned char>& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
// Sets the message only when the caller passed somewhere to put it, and returns false so that a
// caller can return its result directly.
bool empty_picture(std::string* error) {
    if (error) *error = "The picture is empty";
    return false;
}
} // namespace

bool Canvas::save_bmp(const std::string& path, std::string* error, Size size) const {
    // If either side of `size` is positive, both sides come from `size`; a zero or negative other
    // side is then rejected on the next line instead of falling back to the canvas.
    const int width = size.cx > 0 || size.cy > 0 ? size.cx : width_;
    const int height = size.cx > 0 || size.cy > 0 ? size.cy : height_;
    if (width <= 0 || height <= 0) return empty_picture(error);
    // Each row holds 3 bytes per pixel, rounded up to a multiple of 4; for a width of 5, 15 + 3 =
    // 18 and 18 & ~3 = 16.
    const std::uint32_t row = (3u * std::uint32_t(width) + 3u) & ~3u;
    const std::uint32_t image = row * std::uint32_t(height);
    std::vector<unsigned char> out;
    out.reserve(54 + std::size_t(image));
    // File header, then the 40-byte info header: 24 bits, no compression, 96 dpi.
    out.push_back('B'), out.push_back('M');
    // Total file size, a 4-byte zero for the two reserved fields, and the offset 54 at which the
    // pixels start.
    put_le(out, 54 + image, 4), put_le(out, 0, 4), put_le(out, 54, 4);
    put_le(out, 40, 4), put_le(out, std::uint32_t(width), 4), put_le(out, std::uint32_t(height), 4);
    put_le(out, 1, 2), put_le(out, 24, 2), put_le(out, 0, 4), put_le(out, image, 4);
    // 3780 pixels per metre on both axes, then zero colours used and zero important colours.
    put_le(out, 3780, 4), put_le(out, 3780, 4), put_le(out, 0, 4), put_le(out, 0, 4);
    // White, then the canvas's part of the block over it; each row padded with 0 to 4 bytes.
    out.resize(54 + std::size_t(image), 0xFF);
    // Only the columns the canvas has are copied; columns past `width_` keep the white fill.
    const int inside = std::min(width, width_);
    for (int y = height - 1; y >= 0; --y) { // bottom row first
        // With a positive height, BMP rows are stored bottom-up, so y = height - 1 lands at offset
        // 0.
        unsigned char* at = out.data() + 54 + std::size_t(height - 1 - y) * row;
        // The padding after the 3 * width pixel bytes is set back to 0 over the 0xFF fill.
        std::fill(at + 3 * std::size_t(width), at + row, 0);
        // Rows below the canvas stay white.
        if (y >= height_) continue;
        const Colour* c = &pixels_[std::size_t(y) * width_];
        for (int x = 0; x < inside; ++x) {
            // Each BMP pixel is stored as blue, green, red.
            at[3 * x] = static_cast<unsigned char>(blue_of(c[x]));
            at[3 * x + 1] = static_cast<unsigned char>(green_of(c[x]));
            at[3 * x + 2] = static_cast<unsigned char>(red_of(c[x]));
        }
    }
    // The whole file is built in memory and written in one call.
    return sys::save_file(path, out.data(), out.size(), error);
}

bool Canvas::png_supported() {
#ifdef VELDARIN_HAVE_PNG
    return true;
#else
    return false;
#endif
}

// A zeroed png_image with its version set is what the libpng simplified API expects before a
// write.
bool Canvas::save_png(const std::string& path, std::string* error) const {
#ifdef VELDARIN_HAVE_PNG
    if (width_ <= 0 || height_ <= 0) return empty_picture(error);
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = png_uint_32(width_);
    img.height = png_uint_32(height_);
    img.format = PNG_FORMAT_RGB;
    std::vector<unsigned char> rgb;
    rgb.reserve(pixels_.size() * 3);
    // Packs the pixels as 3 bytes each with no row padding, which matches the row stride of 0
    // passed below.
    for (Colour c : pixels_) {
        rgb.push_back(static_cast<unsigned char>(red_of(c)));
        rgb.push_back(static_cast<unsigned char>(green_of(c)));
        rgb.push_back(static_cast<unsigned char>(blue_of(c)));
    }
    // Encoded in memory first (the size asked, then the bytes), so that the file is saved whole.
    png_alloc_size_t size = 0;
    std::vector<unsigned char> encoded;
    // With a null buffer, the first call only reports in `size` how many bytes the PNG needs.
    bool ok = png_image_write_to_memory(&img, nullptr, &size, 0, rgb.data(), 0, nullptr) != 0;
    if (ok) {
        encoded.resize(size);
        // The second call encodes into the buffer and sets `size` to the bytes actually written.
        ok = png_image_write_to_memory(&img, encoded.data(), &size, 0, rgb.data(), 0, nullptr) != 0;
    }
    // Releases libpng's internal state on both the success and failure paths.
    png_image_free(&img);
    if (!ok) {
        if (error) *error = "The picture cannot be encoded";
        return false;
    }
    // Writes `size` bytes, the count the second call reported.
    return sys::save_file(path, encoded.data(), size, error);
#else
    (void)path;
    if (error) *error = "This build cannot write PNG files";
    return false;
#endif
}

} // namespace gfx
