#pragma once
#include <cstdint>
#include <vector>

// The overlap image: how many of 46 circles cover each point, counted by the graphics card,
// normalised to grey and drawn as a tinted texture on a square centred in the view.
class circles {
public:
    // A texel: red, green, blue, alpha.
    struct texel {
        std::uint8_t red;
        std::uint8_t green;
        std::uint8_t blue;
        std::uint8_t alpha;
    };

    circles();  // needs a current GL context
    virtual ~circles();
    circles(const circles&) = delete;
    circles& operator=(const circles&) = delete;

    void resize(std::int32_t width, std::int32_t height);
    void update();
    void draw();

    std::int32_t texture_width;
    std::int32_t texture_height;
    // One count word per texel, bottom row first, as glReadPixels delivers them.
    std::vector<std::int32_t> counts;
    std::vector<texel> pixels;
    std::uint32_t texture;
    bool need_normalise;
    bool need_render;
    bool texture_dirty;
    std::int32_t circle_count;
    std::int32_t view_width = 0;
    std::int32_t view_height = 0;
    // The tint drifts from rest: velocities and accelerations start at 0.
    float red, red_velocity = 0.0f, red_acceleration = 0.0f;
    float green, green_velocity = 0.0f, green_acceleration = 0.0f;
    float blue, blue_velocity = 0.0f, blue_acceleration = 0.0f;

private:
    void render_pass();
    void normalise();
    void drift();
};
