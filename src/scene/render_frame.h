#pragma once

// Composes one frame of the current scene: the image's update, the tint's pull on the camera's
// heading, the camera's move and view, and the tinted square.
void render_frame();

// What the tint adds to the camera's yaw acceleration in one frame.
double tint_coupling(float red, float green, float blue);
