#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/figure.h"
#include "support/png_reader.h"

namespace {

namespace fs = std::filesystem;

struct run_result {
    int status;
    std::string out;
    std::string err;
};

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class capture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("vellomar-capture-test-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Standard output comes back through a pipe of the test's own, read to the end. The shell
    // runs `before` first.
    run_result run(const std::string& arguments, const std::string& before = {}) const {
        const fs::path err = folder / "stderr";
        const std::string command = before + std::string(VELLOMAR_CAPTURE) + " " + arguments + " 2>" + err.string();
        // NOLINTNEXTLINE(cert-env33-c): the shell is wanted, for the redirection; the test makes the command
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return {-1, "", "popen failed"};
        std::string out;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int raw = ::pclose(pipe);
        run_result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out, slurp(err)};
        fs::remove(err);
        return result;
    }

    std::vector<std::string> files() const { return entries(folder); }

    static std::vector<std::string> entries(const fs::path& where) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(where)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path folder;
};

std::vector<std::vector<double>> trace_lines(const std::string& text) {
    std::vector<std::vector<double>> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v);
        lines.push_back(values);
    }
    return lines;
}

TEST_F(capture, a_short_capture_shows_the_figure_centred_in_the_tint) {
    const fs::path frame = folder / "frame.png";
    const run_result r = run("--seed 11 --ticks 3 --trace --frame " + frame.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = trace_lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 10u) << "tick red green blue acceleration velocity yaw eye_x eye_y eye_z";
        EXPECT_EQ(lines[i][0], static_cast<double>(i + 1));
    }

    ::capture::image picture;
    ASSERT_TRUE(::capture::read_png(frame.string(), picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    ASSERT_EQ(picture.channels, 3);

    const support::figure f = support::measure_figure({picture.width, picture.height, picture.data});
    ASSERT_GT(f.pixels, 0);
    EXPECT_NEAR(f.centre_x, 400, 0.03 * 800);
    EXPECT_NEAR(f.centre_y, 300, 0.03 * 600);
    // A full-grey texel shows as the tint itself.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(f.colour[c], lines.back()[1 + c] * 255, 0.04 * 255) << "channel " << c;
}

// The tint starts at 0.7 in each channel, from rest. A draw of normal01 is at most sqrt(64 ln 2)
// = 6.6604 in magnitude, so with gain 0.0001 and damping 0.9 the acceleration after k steps is at
// most 6.6604e-4 (1 + 0.9 + ... + 0.9^(k-1)), and the value has moved by at most 6.660e-4 after
// one step, 2.531e-3 after two and 6.014e-3 after three (1.53 of 255). The third frame is the
// first that shows the image, and its full-grey texels show the tint itself.
TEST_F(capture, the_first_frame_with_the_image_shows_the_start_tint) {
    const fs::path frame = folder / "frame.png";
    const run_result r = run("--seed 11 --ticks 3 --trace --frame " + frame.string());
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = trace_lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    const double moved[] = {6.661e-4, 2.532e-3, 6.015e-3};
    for (std::size_t tick = 0; tick < 3; ++tick) {
        ASSERT_EQ(lines[tick].size(), 10u);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(lines[tick][1 + c], 0.7, moved[tick]) << "tick " << tick + 1;
    }

    ::capture::image picture;
    ASSERT_TRUE(::capture::read_png(frame.string(), picture));
    ASSERT_EQ(picture.channels, 3);
    int most[3] = {};
    for (std::size_t k = 0; k < picture.data.size(); k += 3) {
        for (int c = 0; c < 3; ++c) most[c] = std::max<int>(most[c], picture.data[k + c]);
    }
    // 0.7 x 255 = 178.5, give or take the 1.53 of the drift; linear filtering of the magnified
    // texture keeps the brightest pixel up to 3 below a full-grey texel, rounding up to 1.
    for (int c = 0; c < 3; ++c) {
        EXPECT_GE(most[c], 178.5 - 1.53 - 3) << "channel " << c;
        EXPECT_LE(most[c], 178.5 + 1.53 + 1) << "channel " << c;
    }
}

TEST_F(capture, the_overlap_image_is_a_square_grey_picture_of_the_texture_side) {
    const fs::path overlap = folder / "overlap.png";
    const run_result r = run("--size 640x480 --ticks 2 --overlap " + overlap.string());
    ASSERT_EQ(r.status, 0) << r.err;
    ::capture::image picture;
    ASSERT_TRUE(::capture::read_png(overlap.string(), picture));
    EXPECT_EQ(picture.width, 256);
    EXPECT_EQ(picture.height, 256);
    ASSERT_EQ(picture.channels, 4);
    int full = 0;
    for (std::size_t k = 0; k < picture.data.size(); k += 4) {
        const auto* p = &picture.data[k];
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]);
        full += p[0] == 255;
    }
    EXPECT_GT(full, 0) << "the most covered texels are white";
    // The figure reaches 0.44 of the side from the centre: the outer rows are black.
    const std::size_t last_row = 4 * static_cast<std::size_t>(picture.width) * (picture.height - 1);
    for (int x = 0; x < picture.width; ++x) {
        EXPECT_EQ(picture.data[4 * static_cast<std::size_t>(x)], 0);
        EXPECT_EQ(picture.data[last_row + 4 * static_cast<std::size_t>(x)], 0);
    }
}

TEST_F(capture, the_same_seed_gives_the_same_trace) {
    const run_result a = run("--size 64x48 --ticks 20 --seed 7 --trace");
    const run_result b = run("--size 64x48 --ticks 20 --seed 7 --trace");
    const run_result c = run("--size 64x48 --ticks 20 --seed 8 --trace");
    ASSERT_EQ(a.status, 0) << a.err;
    ASSERT_EQ(b.status, 0) << b.err;
    ASSERT_EQ(c.status, 0) << c.err;
    ASSERT_EQ(trace_lines(a.out).size(), 20u);
    ASSERT_EQ(trace_lines(c.out).size(), 20u);
    EXPECT_EQ(a.out, b.out);
    EXPECT_NE(a.out, c.out);
}

TEST_F(capture, bad_input_names_the_argument_and_leaves_no_file) {
    fs::create_directories(folder / "a-folder");
    const struct {
        std::string arguments;
        std::string named;
    } cases[] = {
        {"--colour red", "--colour"},
        {"--size 800", "800"},
        {"--size 0x600", "0x600"},
        {"--size 8193x600", "8193x600"},
        {"--size 800x-1", "800x-1"},
        {"--ticks 1000001", "1000001"},
        {"--ticks -1", "-1"},
        {"--ticks 12abc", "12abc"},
        {"--seed 4294967296", "4294967296"},
        {"--seed", "--seed"},
        {"--frame " + (folder / "missing/f.png").string(), "missing/f.png"},
        // The largest tick count is taken: the file, checked after the options, is what is refused.
        {"--ticks 1000000 --frame " + (folder / "missing/f.png").string(), "missing/f.png"},
        {"--overlap " + (folder / "a-folder").string(), "a-folder"},
    };
    for (const auto& c : cases) {
        const run_result r = run("--frame " + (folder / "frame.png").string() + " " + c.arguments);
        EXPECT_EQ(r.status, 2) << c.arguments;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.arguments << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.arguments << ": " << r.err;
        EXPECT_EQ(files(), std::vector<std::string>{"a-folder"}) << c.arguments;
    }
}

// Reads a FIFO on a thread of its own until its writers close it. The reader holds a writer's
// end of its own as well, so that neither side waits in open for the other, and the read ends
// when the reader lets that end go, even if the program never opened the FIFO or put a file
// in its place.
class fifo_reader {
public:
    explicit fifo_reader(fs::path fifo)
        : path(std::move(fifo)), held(::open(path.c_str(), O_RDWR)), thread([this, opened = held >= 0] {
              if (opened) read_all();
          }) {}
    ~fifo_reader() { finish(); }
    fifo_reader(const fifo_reader&) = delete;
    fifo_reader& operator=(const fifo_reader&) = delete;

    // Everything read, once the program has ended.
    std::string finish() {
        if (held >= 0) ::close(held);
        held = -1;
        if (thread.joinable()) thread.join();
        return bytes;
    }

private:
    void read_all() {
        const int descriptor = ::open(path.c_str(), O_RDONLY);
        if (descriptor < 0) return;
        char buffer[4096];
        for (ssize_t n; (n = ::read(descriptor, buffer, sizeof buffer)) > 0;) {
            bytes.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(descriptor);
    }

    fs::path path;
    int held;
    std::string bytes;
    std::thread thread;
};

bool is_type(const fs::path& path, mode_t type) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

// A whole PNG of the given size in the file.
void expect_png_file(const fs::path& file, int width, int height) {
    EXPECT_TRUE(is_type(file, S_IFREG)) << file;
    ::capture::image picture;
    ASSERT_TRUE(::capture::read_png(file.string(), picture)) << file;
    EXPECT_EQ(picture.width, width) << file;
    EXPECT_EQ(picture.height, height) << file;
}

// The bytes begin with the PNG signature and decode whole.
void expect_png_bytes(const std::string& bytes, const fs::path& scratch, int width, int height) {
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    std::ofstream(scratch, std::ios::binary) << bytes;
    expect_png_file(scratch, width, height);
    fs::remove(scratch);
}

std::vector<std::string> leftovers_of(const fs::path& device) {
    std::vector<std::string> names;
    const std::string stem = device.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(device.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0) names.push_back(name);
    }
    return names;
}

// What --frame may name, and what is left there after. Nothing but a regular file is replaced,
// a link stays a link, and a failed write leaves no file.
TEST_F(capture, the_frame_goes_where_the_path_leads_and_replaces_only_regular_files) {
    std::unique_ptr<fifo_reader> reader;
    const struct {
        const char* name;
        std::string options;
        // Makes what the path names inside the case's own folder; returns the --frame value.
        std::function<std::string(const fs::path&)> prepare;
        int status;
        std::function<void(const fs::path&, const run_result&)> check;
        // Shell commands run before the program, in the same shell.
        std::string before = {};
    } cases[] = {
        {"a regular file", "--size 64x48",
         [](const fs::path& f) {
             std::ofstream(f / "out.png") << "an older picture";
             return (f / "out.png").string();
         },
         0,
         [](const fs::path& f, const run_result&) {
             expect_png_file(f / "out.png", 64, 48);
             EXPECT_EQ(entries(f), std::vector<std::string>{"out.png"});
             // An ordinary file, as the process's umask makes one, not the temporary file's 0600.
             const mode_t mask = ::umask(0);
             ::umask(mask);
             struct stat status {};
             ASSERT_EQ(::stat((f / "out.png").c_str(), &status), 0);
             EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask);
         }},
        // A file size limit of 4 KiB (8 blocks of 512 bytes) makes the write fail half-way, with
        // EFBIG once SIGXFSZ is ignored: the older file stays, and the temporary file goes.
        {"a regular file, the write failing", "--size 800x600",
         [](const fs::path& f) {
             std::ofstream(f / "out.png") << "an older picture";
             return (f / "out.png").string();
         },
         2,
         [](const fs::path& f, const run_result&) {
             EXPECT_EQ(slurp(f / "out.png"), "an older picture");
             EXPECT_EQ(entries(f), std::vector<std::string>{"out.png"});
         },
         "trap '' XFSZ; ulimit -f 8;"},
        {"a symlink", "--size 64x48",
         [](const fs::path& f) {
             fs::create_directory(f / "pictures");
             std::ofstream(f / "pictures/real.png") << "an older picture";
             fs::create_symlink("pictures/real.png", f / "link.png");
             return (f / "link.png").string();
         },
         0,
         [](const fs::path& f, const run_result&) {
             ASSERT_TRUE(is_type(f / "link.png", S_IFLNK));
             EXPECT_EQ(fs::read_symlink(f / "link.png"), "pictures/real.png");
             expect_png_file(f / "pictures/real.png", 64, 48);
             EXPECT_EQ(entries(f), (std::vector<std::string>{"link.png", "pictures"}));
             EXPECT_EQ(entries(f / "pictures"), std::vector<std::string>{"real.png"});
         }},
        {"a dangling symlink", "--size 64x48",
         [](const fs::path& f) {
             fs::create_directory(f / "made");
             fs::create_symlink(f / "made/new.png", f / "link.png");
             return (f / "link.png").string();
         },
         0,
         [](const fs::path& f, const run_result&) {
             ASSERT_TRUE(is_type(f / "link.png", S_IFLNK));
             expect_png_file(f / "made/new.png", 64, 48);
             EXPECT_EQ(entries(f / "made"), std::vector<std::string>{"new.png"});
         }},
        {"a chain of links, the last one dangling", "--size 64x48",
         [](const fs::path& f) {
             fs::create_directory(f / "made");
             fs::create_symlink("b.png", f / "a.png");
             fs::create_symlink("made/c.png", f / "b.png");
             fs::create_symlink("new.png", f / "made/c.png");
             return (f / "a.png").string();
         },
         0,
         [](const fs::path& f, const run_result&) {
             EXPECT_TRUE(is_type(f / "a.png", S_IFLNK));
             EXPECT_TRUE(is_type(f / "b.png", S_IFLNK));
             EXPECT_TRUE(is_type(f / "made/c.png", S_IFLNK));
             expect_png_file(f / "made/new.png", 64, 48);
             EXPECT_EQ(entries(f / "made"), (std::vector<std::string>{"c.png", "new.png"}));
         }},
        {"a FIFO with a reader", "--size 64x48",
         [&reader](const fs::path& f) {
             EXPECT_EQ(::mkfifo((f / "pipe.png").c_str(), 0600), 0);
             reader = std::make_unique<fifo_reader>(f / "pipe.png");
             return (f / "pipe.png").string();
         },
         0,
         [&reader](const fs::path& f, const run_result&) {
             expect_png_bytes(reader->finish(), f.parent_path() / "read.png", 64, 48);
             EXPECT_TRUE(is_type(f / "pipe.png", S_IFIFO));
             EXPECT_EQ(entries(f), std::vector<std::string>{"pipe.png"});
         }},
        {"-, standard output", "--size 64x48", [](const fs::path&) { return std::string("-"); }, 0,
         [](const fs::path& f, const run_result& r) {
             expect_png_bytes(r.out, f.parent_path() / "read.png", 64, 48);
             EXPECT_TRUE(entries(f).empty());
         }},
        // What /dev/stdout is: a link to the process's descriptor 1, here the test's own pipe.
        {"a link to standard output", "--size 64x48",
         [](const fs::path& f) {
             fs::create_symlink("/proc/self/fd/1", f / "stdout");
             return (f / "stdout").string();
         },
         0,
         [](const fs::path& f, const run_result& r) {
             expect_png_bytes(r.out, f.parent_path() / "read.png", 64, 48);
             EXPECT_TRUE(is_type(f / "stdout", S_IFLNK));
         }},
        // A small picture fails at the last flush, a large one inside libpng's writes.
        {"/dev/full, small", "--size 8x8", [](const fs::path&) { return std::string("/dev/full"); }, 2,
         [](const fs::path&, const run_result&) {
             EXPECT_TRUE(is_type("/dev/full", S_IFCHR));
             EXPECT_TRUE(leftovers_of("/dev/full").empty());
         }},
        {"/dev/full, large", "--size 800x600", [](const fs::path&) { return std::string("/dev/full"); }, 2,
         [](const fs::path&, const run_result&) {
             EXPECT_TRUE(is_type("/dev/full", S_IFCHR));
             EXPECT_TRUE(leftovers_of("/dev/full").empty());
         }},
        {"a link to /dev/full", "--size 800x600",
         [](const fs::path& f) {
             fs::create_symlink("/dev/full", f / "full.png");
             return (f / "full.png").string();
         },
         2,
         [](const fs::path& f, const run_result&) {
             EXPECT_TRUE(is_type(f / "full.png", S_IFLNK));
             EXPECT_TRUE(is_type("/dev/full", S_IFCHR));
         }},
        {"a directory", "--size 64x48",
         [](const fs::path& f) {
             fs::create_directory(f / "sub");
             return (f / "sub").string();
         },
         2,
         [](const fs::path& f, const run_result&) {
             EXPECT_TRUE(is_type(f / "sub", S_IFDIR));
             EXPECT_TRUE(entries(f / "sub").empty());
             EXPECT_EQ(entries(f), std::vector<std::string>{"sub"});
         }},
        {"a path in a missing folder", "--size 64x48",
         [](const fs::path& f) { return (f / "missing/out.png").string(); }, 2,
         [](const fs::path& f, const run_result&) { EXPECT_TRUE(entries(f).empty()); }},
        {"a link that leads to itself", "--size 64x48",
         [](const fs::path& f) {
             fs::create_symlink("loop.png", f / "loop.png");
             return (f / "loop.png").string();
         },
         2,
         [](const fs::path& f, const run_result&) {
             EXPECT_TRUE(is_type(f / "loop.png", S_IFLNK));
             EXPECT_EQ(entries(f), std::vector<std::string>{"loop.png"});
         }},
        {"/dev/null", "--size 64x48", [](const fs::path&) { return std::string("/dev/null"); }, 0,
         [](const fs::path&, const run_result&) {
             EXPECT_TRUE(is_type("/dev/null", S_IFCHR));
             EXPECT_TRUE(leftovers_of("/dev/null").empty());
         }},
        {"- with the overlap on standard output too", "--size 64x48 --overlap -",
         [](const fs::path&) { return std::string("-"); }, 2,
         [](const fs::path& f, const run_result& r) {
             EXPECT_TRUE(r.out.empty()) << "refused before any picture";
             EXPECT_TRUE(entries(f).empty());
         }},
        {"- with the trace on standard output", "--size 64x48 --trace",
         [](const fs::path&) { return std::string("-"); }, 2,
         [](const fs::path& f, const run_result& r) {
             EXPECT_TRUE(r.out.empty()) << "refused before any tick";
             EXPECT_TRUE(entries(f).empty());
         }},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path f = folder / ("case-" + std::to_string(++number));
        fs::create_directory(f);
        const std::string path = c.prepare(f);
        const run_result r = run(c.options + " --ticks 3 --frame " + path, c.before);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find("'" + path + "'"), std::string::npos) << r.err;
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        }
        c.check(f, r);
        if (reader) reader->finish();
        reader.reset();
    }
}

TEST_F(capture, help_prints_the_usage) {
    const run_result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: vellomar-capture"), std::string::npos);
}

}  // namespace
