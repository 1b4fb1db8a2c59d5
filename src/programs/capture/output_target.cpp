#include "programs/capture/output_target.h"

#include <fcntl.h>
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

// Writes into the descriptor and closes it; false if the content, the flush or the close failed.
bool write_descriptor(int descriptor, const content_writer& write) {
    file_ptr out{fdopen(descriptor, "wb")};
    if (!out) {
        close(descriptor);
        return false;
    }
    const bool written = write(out.get()) && std::fflush(out.get()) == 0;
    return std::fclose(out.release()) == 0 && written;
}

bool replace_file(const std::string& path, const content_writer& write) {
    std::string temporary = path + ".XXXXXX";
    const int descriptor = mkstemp(temporary.data());
    if (descriptor < 0) return false;
    bool written = write_descriptor(descriptor, write);
    if (written) {
        // mkstemp makes the file private; the output is an ordinary file.
        const mode_t mask = umask(0);
        umask(mask);
        chmod(temporary.c_str(), 0666 & ~mask);
        written = std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!written) std::remove(temporary.c_str());
    return written;
}

bool write_stream(const std::string& path, const content_writer& write) {
    // No O_CREAT: if the node went away since it was looked at, nothing is made in its place.
    const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode))) {
        close(descriptor);
        return false;
    }
    return write_descriptor(descriptor, write);
}

bool write_standard_output(const content_writer& write) {
    return write(stdout) && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

}  // namespace

bool can_write_output(const std::string& path) {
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

bool write_output(const std::string& path, const content_writer& write) {
    const target t = find_target(path);
    switch (t.kind) {
    case target_kind::standard_output:
        return write_standard_output(write);
    case target_kind::stream:
        return write_stream(t.path, write);
    case target_kind::file:
        return replace_file(t.path, write);
    case target_kind::refused:
        break;
    }
    return false;
}

}  // namespace capture
