#include "programs/capture/png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// Where a write to a path lands.
enum class target_kind {
    standard_output,
    // A regular file, or a name that does not exist yet: written beside it and renamed over it.
    file,
    // A FIFO or a character device: written in place.
    stream,
    refused,
};

struct target {
    target_kind kind;
    std::string path;
};

// The kernel's own limit on links followed in one lookup (MAXSYMLINKS).
constexpr int most_links = 40;

std::string folder_of(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// Follows a dangling link, and the links it leads through, to the name that does not exist.
target dangling_target(const std::string& path) {
    std::string name = path;
    for (int links = 0; links <= most_links; ++links) {
        struct stat status {};
        if (lstat(name.c_str(), &status) != 0) {
            return errno == ENOENT ? target{target_kind::file, name} : target{target_kind::refused, name};
        }
        if (!S_ISLNK(status.st_mode)) return {target_kind::refused, name};
        std::string link(PATH_MAX, '\0');
        const ssize_t length = readlink(name.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) return {target_kind::refused, name};
        link.resize(static_cast<std::size_t>(length));
        name = link.front() == '/' ? link : (std::filesystem::path(name).parent_path() / link).string();
    }
    return {target_kind::refused, path};
}

target find_target(const std::string& path) {
    if (path == "-") return {target_kind::standard_output, path};
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return errno == ENOENT ? dangling_target(path) : target{target_kind::refused, path};
    }
    if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) return {target_kind::stream, path};
    if (!S_ISREG(status.st_mode)) return {target_kind::refused, path};
    // Through any links: the file itself is replaced, never a link that leads to it.
    const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    if (!real) return {target_kind::refused, path};
    return {target_kind::file, real.get()};
}

// libpng's own handlers print to stderr; a failure is reported once, by the caller.
void quiet_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void quiet_warning(png_structp, png_const_charp) {}

bool encode(std::FILE* out, const image& picture) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, quiet_error, quiet_warning);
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

// Encodes into the descriptor and closes it; false if any write, the flush or the close failed.
bool write_descriptor(int descriptor, const image& picture) {
    file_ptr out{fdopen(descriptor, "wb")};
    if (!out) {
        close(descriptor);
        return false;
    }
    const bool written = encode(out.get(), picture) && std::fflush(out.get()) == 0;
    return std::fclose(out.release()) == 0 && written;
}

bool replace_file(const std::string& path, const image& picture) {
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return false;
    bool written = write_descriptor(descriptor, picture);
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

bool write_stream(const std::string& path, const image& picture) {
    // No O_CREAT: if the node went away since it was looked at, nothing is made in its place.
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        close(descriptor);
        return false;
    }
    return write_descriptor(descriptor, picture);
}

bool write_standard_output(const image& picture) {
    return encode(stdout, picture) && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace

bool can_write_file(const std::string& path) {
    const target t = find_target(path);
    switch (t.kind) {
    case target_kind::standard_output:
        return true;
    case target_kind::stream:
        return access(t.path.c_str(), W_OK) == 0;
    case target_kind::file: {
        std::error_code error;
        const std::string folder = folder_of(t.path);
        return std::filesystem::is_directory(folder, error) && access(folder.c_str(), W_OK) == 0;
    }
    case target_kind::refused:
        break;
    }
    return false;
}

bool write_png(const std::string& path, const image& picture) {
    const target t = find_target(path);
    switch (t.kind) {
    case target_kind::standard_output:
        return write_standard_output(picture);
    case target_kind::stream:
        return write_stream(t.path, picture);
    case target_kind::file:
        return replace_file(t.path, picture);
    case target_kind::refused:
        break;
    }
    return false;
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
