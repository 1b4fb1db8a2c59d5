#include "overlap/circles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/units.h"
#include "overlap/unit_circle_list.h"

namespace {
constexpr std::int32_t ring_circles = 32;
constexpr double radius_share = 0.22;  // keeps the figure, 2R across each way, inside the texture
}  // namespace

circles::circles()
    : texture_width(1), texture_height(1), counts(1), pixels(1), texture(0), need_normalise(true), need_render(true),
      texture_dirty(false), circle_count(ring_circles), red(0.7f), green(0.7f), blue(0.7f) {
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
}

circles::~circles() { glDeleteTextures(1, &texture); }

void circles::resize(std::int32_t width, std::int32_t height) {
    view_width = width;
    view_height = height;
    std::int32_t t = 2;
    while (t <= std::min(width, height)) t *= 2;
    t /= 2;
    texture_width = texture_height = t;
    const auto texels = static_cast<std::size_t>(t) * static_cast<std::size_t>(t);
    counts.resize(texels);
    pixels.resize(texels);
    need_normalise = need_render = true;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t, t, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

void circles::update() {
    // Render first, normalise on the next update: never both in one frame.
    if (need_normalise && !need_render) {
        normalise();
        need_normalise = false;
        texture_dirty = true;
    }
    if (need_render) {
        render_pass();
        need_render = false;
    }
    drift();
}

void circles::render_pass() {
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, view_width, 0, view_height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    // Every covering circle adds the same small step to each channel; read back as a
    // little-endian word, the alpha byte dominates, so the word counts the circles.
    glBlendFunc(GL_ONE, GL_ONE);
    glColor4b(1, 0, 0, 1);

    const std::int32_t cx = texture_width / 2;
    const std::int32_t cy = texture_height / 2;
    const double r = radius_share * std::min(texture_width, texture_height);

    for (std::int32_t i = 0; i < circle_count; ++i) {
        const double theta = 2 * i * pi / circle_count;
        glPushMatrix();
        glTranslatef(static_cast<float>(cx + r * std::cos(theta)), static_cast<float>(cy + r * std::sin(theta)), 0.0f);
        glScalef(static_cast<float>(r), static_cast<float>(r), 1.0f);
        glCallList(unit_circle_list());
        glPopMatrix();
    }

    // Centred circles through the crossings of ring circles j places apart.
    for (std::int32_t j = circle_count / 2 - 2; j >= 1; --j) {
        const double phi = pi - (1 - 2.0 * j / circle_count) * pi;
        const double a = r * (1 + std::cos(phi));
        const double b = r * std::sin(phi);
        const double centred_radius = std::sqrt(a * a + b * b);
        glPushMatrix();
        glTranslatef(static_cast<float>(cx), static_cast<float>(cy), 0.0f);
        glScalef(static_cast<float>(centred_radius), static_cast<float>(centred_radius), 1.0f);
        glCallList(unit_circle_list());
        glPopMatrix();
    }

    glBlendFunc(GL_ZERO, GL_ZERO);
    glColor4b(0, 0, 0, 0);
    glReadPixels(0, 0, texture_width, texture_height, GL_RGBA, GL_UNSIGNED_BYTE, counts.data());
    glFinish();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void circles::normalise() {
    std::int32_t max = 0;
    std::uint32_t sign_bits = 0;
    for (const std::int32_t w : counts) {
        max = std::max(max, w);
        sign_bits |= static_cast<std::uint32_t>(w);
    }
    if (max == 0) {
        std::fill(pixels.begin(), pixels.end(), texel{0, 0, 0, 0});
        return;
    }
    // Plain pointers let the compiler see that the stores leave the vectors themselves alone.
    const std::int32_t* words = counts.data();
    texel* out = pixels.data();
    const std::size_t n = counts.size();
    const auto store = [out](std::size_t k, std::int32_t grey) {
        const std::uint32_t all_four = (static_cast<std::uint32_t>(grey) & 0xFFu) * 0x01010101u;
        std::memcpy(out + k, &all_four, sizeof all_four);
    };
    if ((sign_bits & 0x80000000u) == 0) {
        // Every word lies in [0, max], so 255 w / max lies in [0, 255]. Multiplying by the rounded
        // reciprocal is off by less than 2^-43 and lands just below an exact integer quotient at
        // worst; a quotient that is not an integer is at least 1 / max >= 2^-31 from the next one.
        // The nudge of 2^-36 between the two makes the truncation floor(255 w / max) exactly.
        const double reciprocal = 1.0 / max;
        constexpr double nudge = 0x1p-36;
        for (std::size_t k = 0; k < n; ++k) {
            store(k, static_cast<std::int32_t>(255.0 * words[k] * reciprocal + nudge));
        }
        return;
    }
    // Negative words (alpha at 128 or more): the quotient itself, truncated toward zero, held
    // within the 32-bit range. The product needs more than 32 bits; a double holds it exactly.
    const double divisor = max;
    constexpr double lowest = -2147483648.0;
    for (std::size_t k = 0; k < n; ++k) {
        store(k, static_cast<std::int32_t>(std::max(255.0 * words[k] / divisor, lowest)));
    }
}

void circles::draw() {
    const std::int32_t s = std::min(view_width, view_height);
    // The square starts on a whole pixel.
    const std::int32_t left = (view_width - s) / 2;
    const std::int32_t top = (view_height - s) / 2;
    const float x0 = static_cast<float>(left);
    const float y0 = static_cast<float>(top);
    const float x1 = static_cast<float>(s) + x0;
    const float y1 = static_cast<float>(s) + y0;

    glColor4f(red, green, blue, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glBegin(GL_POLYGON);
    glTexCoord2f(0.0f, 0.0f);
    glVertex3f(x0, y0, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex3f(x1, y0, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex3f(x1, y1, 0.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex3f(x0, y1, 0.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);

    if (texture_dirty) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture_width, texture_height, GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        texture_dirty = false;
    }
}
