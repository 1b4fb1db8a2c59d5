#pragma once

// A look-at camera: an eye position and two angles in degrees (pitch 0 is level, -90 looks
// down along -z; yaw is measured in the xy plane from +x towards +y).
class camera_gl {
public:
    struct look_at {
        double eye[3];
        double centre[3];
        double up[3];
    };

    // The nine arguments that apply() hands to gluLookAt.
    look_at view() const;
    // Replaces the model-view matrix with the camera's look-at; leaves GL_MODELVIEW current.
    void apply() const;

    float eye_x = 0.0f;
    float eye_y = 0.0f;
    float eye_z = 0.0f;
    float pitch = 0.0f;
    float yaw = 0.0f;
};
