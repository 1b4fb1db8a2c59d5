#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "overlap/circles.h"
#include "overlap/unit_circle_list.h"
#include "support/offscreen_gl.h"

namespace {

constexpr double pi = 3.141592653589793;

struct polygon_24 {
    double cx, cy, r;
};

// The 46 circles as the figure is defined: 32 on a ring of radius R = 0.22 side around the
// texture's centre, each through that centre, and 14 centred ones through the crossings of ring
// circles j places apart, radius 2R cos(pi j / 32), j = 14 down to 1. Each is the 24-gon
// inscribed in its circle, starting at angle 0.
std::vector<polygon_24> figure(int side) {
    const double c = side / 2.0;
    const double r = 0.22 * side;
    std::vector<polygon_24> shapes;
    for (int i = 0; i < 32; ++i) {
        const double theta = 2 * pi * i / 32;
        shapes.push_back({c + r * std::cos(theta), c + r * std::sin(theta), r});
    }
    for (int j = 14; j >= 1; --j) shapes.push_back({c, c, 2 * r * std::cos(pi * j / 32)});
    return shapes;
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// How many polygons contain the point, or -1 when the point lies within a pixel of an edge.
int exact_count(const std::vector<polygon_24>& shapes, double px, double py) {
    int count = 0;
    for (const auto& s : shapes) {
        const double d = std::hypot(px - s.cx, py - s.cy);
        if (d > s.r + 1) continue;
        if (d < s.r * std::cos(pi / 24) - 1) {
            ++count;
            continue;
        }
        bool inside = true;
        for (int k = 0; k < 24; ++k) {
            const double a0 = 2 * pi * k / 24, a1 = 2 * pi * (k + 1) / 24;
            const double ax = s.cx + s.r * std::cos(a0), ay = s.cy + s.r * std::sin(a0);
            const double bx = s.cx + s.r * std::cos(a1), by = s.cy + s.r * std::sin(a1);
            if (segment_distance(px, py, ax, ay, bx, by) < 1) return -1;
            // Counter-clockwise polygon: inside lies to the left of every edge.
            if ((bx - ax) * (py - ay) - (by - ay) * (px - ax) < 0) inside = false;
        }
        if (inside) ++count;
    }
    return count;
}

// The drawing state a frame sets before the image updates.
void frame_state(int side) {
    glViewport(0, 0, side, side);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_POLYGON_SMOOTH);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

class circles_gl : public ::testing::TestWithParam<int> {};

// What one covering circle adds to a pixel on this GL: its colour, glColor4b(1, 0, 0, 1),
// added once onto a cleared buffer, read back as a little-endian word.
std::int32_t one_circle_step() {
    glClear(GL_COLOR_BUFFER_BIT);
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4b(1, 0, 0, 1);
    glRecti(-1, -1, 1, 1);
    std::int32_t word = 0;
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, &word);
    glClear(GL_COLOR_BUFFER_BIT);
    return word;
}

TEST_P(circles_gl, render_pass_counts_what_exact_geometry_gives) {
    const int side = GetParam();
    offscreen_gl gl(side, side);
    const std::int32_t step = one_circle_step();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&step);
    ASSERT_GT(bytes[3], 0) << "the alpha byte must carry the count";

    frame_state(side);
    circles image;
    image.resize(side, side);
    ASSERT_EQ(image.texture_width, side);
    image.update();

    const auto shapes = figure(side);
    int mismatches = 0, most = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int n = exact_count(shapes, x + 0.5, y + 0.5);
            if (n < 0) continue;
            most = std::max(most, n);
            const std::int32_t word = image.counts[static_cast<std::size_t>(y) * side + x];
            if (word != n * step && ++mismatches <= 5) {
                ADD_FAILURE() << "texel (" << x << ", " << y << "): word " << word << ", expected " << n
                              << " circles of " << step;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    if (side == 512) {
        EXPECT_GE(most, 25) << "the check reached the crowded middle of the figure";
        // The most covered texels lie close to circle edges; the pass finds 30 there.
        EXPECT_EQ(*std::max_element(image.counts.begin(), image.counts.end()), 30 * step);
    }
}

INSTANTIATE_TEST_SUITE_P(sides, circles_gl, ::testing::Values(64, 512));

TEST(circles_gl_states, render_then_normalise_then_upload_after_drawing) {
    offscreen_gl gl(64, 64);
    frame_state(64);
    circles image;
    image.resize(64, 64);

    image.update();
    EXPECT_FALSE(image.need_render);
    EXPECT_TRUE(image.need_normalise);
    EXPECT_FALSE(image.texture_dirty);
    EXPECT_GT(*std::max_element(image.counts.begin(), image.counts.end()), 0);
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](const circles::texel& p) {
        return p.red == 0 && p.green == 0 && p.blue == 0 && p.alpha == 0;
    })) << "the render pass leaves the grey image alone";

    image.update();
    EXPECT_FALSE(image.need_normalise);
    EXPECT_TRUE(image.texture_dirty);
    const std::int64_t max = *std::max_element(image.counts.begin(), image.counts.end());
    for (std::size_t k = 0; k < image.counts.size(); ++k) {
        const auto grey = static_cast<std::uint8_t>(255 * static_cast<std::int64_t>(image.counts[k]) / max);
        ASSERT_EQ(image.pixels[k].red, grey) << k;
        ASSERT_EQ(image.pixels[k].alpha, grey) << k;
    }

    image.draw();
    EXPECT_FALSE(image.texture_dirty);
    std::vector<circles::texel> uploaded(image.pixels.size());
    glBindTexture(GL_TEXTURE_2D, image.texture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, uploaded.data());
    EXPECT_EQ(0, std::memcmp(uploaded.data(), image.pixels.data(), uploaded.size() * sizeof(circles::texel)));

    image.update();
    EXPECT_FALSE(image.texture_dirty) << "the image is worked out once per resize";
}

// floor(255 w / max) where every word is at least 0; with a negative word, the quotient
// truncated toward zero, its low 8 bits. The largest word of each image is its max.
TEST(circles_gl_states, normalisation_of_known_words) {
    constexpr std::int32_t third = 8388607;  // 255 * third fits 31 bits: exact quotients j
    const struct {
        std::vector<std::int32_t> words;
        std::vector<std::uint8_t> greys;
    } cases[] = {
        {{0, 5, 10}, {0, 127, 255}},
        {{1, 2, 3}, {85, 170, 255}},
        {{third, 7 * third, 7 * third - 1, 254 * third + 1, 255 * third}, {1, 7, 6, 254, 255}},
        {{2147483646, 1, 2147483647}, {254, 0, 255}},
        {{-1, 10}, {231, 255}},            // -25.5 truncates to -25
        {{-2147483647 - 1, 1}, {0, 255}},  // beyond the 32-bit range: held at -2^31
        {{-7, -1}, {0, 0}},                // no word above 0: all black
    };
    offscreen_gl gl(4, 4);
    circles image;
    image.resize(4, 4);
    for (const auto& c : cases) {
        std::fill(image.counts.begin(), image.counts.end(), 0);
        std::copy(c.words.begin(), c.words.end(), image.counts.begin());
        image.need_render = false;
        image.need_normalise = true;
        image.update();
        for (std::size_t k = 0; k < c.greys.size(); ++k) {
            const circles::texel t = image.pixels[k];
            EXPECT_EQ(t.red, c.greys[k]) << "word " << c.words[k];
            EXPECT_TRUE(t.green == t.red && t.blue == t.red && t.alpha == t.red);
        }
    }
}

TEST(circles_gl_states, resize_picks_the_largest_power_of_two_within_the_shorter_side) {
    offscreen_gl gl(4, 4);
    circles image;
    const struct {
        std::int32_t width, height, side;
    } cases[] = {{800, 600, 512}, {1024, 768, 512}, {1920, 1080, 1024}, {512, 512, 512}, {640, 480, 256},
                 {152, 112, 64},  {3, 3, 2},        {1, 1, 1},          {0, 0, 1},       {-5, 100, 1}};
    for (const auto& c : cases) {
        image.resize(c.width, c.height);
        EXPECT_EQ(image.texture_width, c.side) << c.width << "x" << c.height;
        EXPECT_EQ(image.texture_height, c.side);
        EXPECT_EQ(image.counts.size(), static_cast<std::size_t>(c.side * c.side));
        EXPECT_EQ(image.pixels.size(), static_cast<std::size_t>(c.side * c.side));
    }
}

TEST(circles_gl_states, the_unit_circle_is_compiled_once) {
    offscreen_gl gl(4, 4);
    const std::uint32_t first = unit_circle_list();
    EXPECT_NE(first, 0u);
    EXPECT_EQ(unit_circle_list(), first);
    EXPECT_TRUE(glIsList(first));
}

// The square's corners as GL receives them, read back through feedback mode with a projection
// of one unit per pixel.
TEST(circles_gl_states, the_square_is_centred_in_the_view) {
    const struct {
        std::int32_t width, height;
        float x0, y0, x1, y1;
    } cases[] = {{800, 600, 100, 0, 700, 600}, {600, 800, 0, 100, 600, 700}, {801, 600, 100, 0, 700, 600}};
    for (const auto& c : cases) {
        offscreen_gl gl(c.width, c.height);
        circles image;
        image.resize(c.width, c.height);
        glViewport(0, 0, c.width, c.height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, c.width, 0, c.height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<GLfloat> feedback(64);
        glFeedbackBuffer(static_cast<GLsizei>(feedback.size()), GL_3D, feedback.data());
        glRenderMode(GL_FEEDBACK);
        image.draw();
        const GLint used = glRenderMode(GL_RENDER);
        ASSERT_GT(used, 0);
        // Mesa may hand the polygon back as triangles: every vertex must be one of the corners,
        // and every corner must appear.
        const float want[4][2] = {{c.x0, c.y0}, {c.x1, c.y0}, {c.x1, c.y1}, {c.x0, c.y1}};
        bool seen[4] = {};
        for (GLint i = 0; i < used;) {
            ASSERT_EQ(feedback[i], static_cast<GLfloat>(GL_POLYGON_TOKEN));
            const int n = static_cast<int>(feedback[i + 1]);
            for (int v = 0; v < n; ++v) {
                const float x = feedback[i + 2 + 3 * v], y = feedback[i + 3 + 3 * v];
                int corner = 0;
                while (corner < 4 && !(std::abs(x - want[corner][0]) < 1e-3f && std::abs(y - want[corner][1]) < 1e-3f))
                    ++corner;
                ASSERT_LT(corner, 4) << c.width << "x" << c.height << ": vertex (" << x << ", " << y << ")";
                seen[corner] = true;
            }
            i += 2 + 3 * n;
        }
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_TRUE(seen[corner]) << c.width << "x" << c.height << " corner " << corner;
    }
}

}  // namespace
