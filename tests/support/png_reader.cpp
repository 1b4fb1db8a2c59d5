/*
 * Decodes a PNG with libpng into a capture::image at 8 bits per channel, keeping the channel count
 * the transforms leave: one for grey, two for grey with alpha, three for RGB or four for RGBA.
 */
#include "support/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace capture {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool read_png(const std::string& path, image& picture) {
    // The closer runs on every return, including returns after a libpng error.
    const std::unique_ptr<std::FILE, file_closer> in{std::fopen(path.c_str(), "rb")};
    if (!in) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // NOLINTNEXTLINE(cert-err52-cpp): libpng reports its errors by a long jump here
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in.get());
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    // After the update, channels and rowbytes describe the transformed rows, not the file's own.
    png_read_update_info(png, info);
    picture.width = static_cast<std::int32_t>(png_get_image_width(png, info));
    picture.height = static_cast<std::int32_t>(png_get_image_height(png, info));
    picture.channels = png_get_channels(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    // Rows are packed at libpng's stride: a 640 by 480 RGB picture has a stride of 1920 and 921600
    // bytes in all.
    picture.data.assign(stride * static_cast<std::size_t>(picture.height), 0);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        png_read_row(png, picture.data.data() + stride * static_cast<std::size_t>(y), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace capture
