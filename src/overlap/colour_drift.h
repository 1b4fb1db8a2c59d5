#pragma once

// One step of a tint channel's damped random walk, from one draw of normal01. Each quantity is
// worked out in double precision and stored back as float before the next uses it.
void drift_channel(float& value, float& velocity, float& acceleration, double draw);
