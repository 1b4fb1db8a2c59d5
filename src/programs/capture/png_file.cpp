#include "programs/capture/png_file.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace capture {

namespace {

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

bool encode(std::FILE* out, const image& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 picture.channels == 4 ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::size_t stride = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.channels);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        png_write_row(png, picture.data.data() + stride * static_cast<std::size_t>(y));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool can_write_file(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return false;
    const std::string folder = folder_of(path);
    return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
}

bool write_png(const std::string& path, const image& picture) {
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return false;
    bool written = false;
    if (file_ptr out{fdopen(descriptor, "wb")}) {
        written = encode(out.get(), picture) && std::fflush(out.get()) == 0;
        written = std::fclose(out.release()) == 0 && written;
    } else {
        close(descriptor);
    }
    if (written) {
        // mkstemp makes the file private; a picture is an ordinary file.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(temporary.c_str(), 0666 & ~mask);
        written = std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!written) std::remove(temporary.c_str());
    return written;
}

bool read_png(const std::string& path, image& picture) {
    file_ptr in{std::fopen(path.c_str(), "rb")};
    if (!in) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, in.get());
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_read_update_info(png, info);
    picture.width = static_cast<std::int32_t>(png_get_image_width(png, info));
    picture.height = static_cast<std::int32_t>(png_get_image_height(png, info));
    picture.channels = png_get_channels(png, info);
    const std::size_t stride = png_get_rowbytes(png, info);
    picture.data.assign(stride * static_cast<std::size_t>(picture.height), 0);
    for (std::int32_t y = 0; y < picture.height; ++y) {
        png_read_row(png, picture.data.data() + stride * static_cast<std::size_t>(y), nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace capture
