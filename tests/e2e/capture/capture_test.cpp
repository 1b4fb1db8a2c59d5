#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "programs/capture/png_file.h"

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

    run_result run(const std::string& arguments) const {
        const fs::path out = folder / "stdout", err = folder / "stderr";
        const std::string command = std::string(VELLOMAR_CAPTURE) + " " + arguments + " >" + out.string() + " 2>" +
                                    err.string();
        const int raw = std::system(command.c_str());
        run_result result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(out), slurp(err)};
        fs::remove(out);
        fs::remove(err);
        return result;
    }

    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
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

    // The brightest pixels are the most covered texels, which ring the figure's centre.
    int brightest = 0;
    for (std::size_t k = 0; k < picture.data.size(); k += 3) {
        brightest = std::max(brightest, picture.data[k] + picture.data[k + 1] + picture.data[k + 2]);
    }
    double sum_x = 0, sum_y = 0;
    double colour[3] = {};
    int n = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const std::uint8_t* p = &picture.data[(static_cast<std::size_t>(y) * picture.width + x) * 3];
            if (p[0] + p[1] + p[2] < brightest * 0.97) continue;
            sum_x += x;
            sum_y += y;
            for (int c = 0; c < 3; ++c) colour[c] += p[c];
            ++n;
        }
    }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(sum_x / n, 400, 0.03 * 800);
    EXPECT_NEAR(sum_y / n, 300, 0.03 * 600);
    // A full-grey texel shows as the tint itself.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(colour[c] / n, lines.back()[1 + c] * 255, 0.04 * 255) << "channel " << c;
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
    ASSERT_EQ(a.status, 0);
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

TEST_F(capture, help_prints_the_usage) {
    const run_result r = run("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: vellomar-capture"), std::string::npos);
}

}  // namespace
