#version 450
#extension GL_GOOGLE_include_directive : require
// Depth-only drawing: transparent texels (index 0) leave no depth.

#include "indexed.glsl"

layout(location = 0) in vec2 texture_coordinate;

void main() {
    if (textured == 0) {
        return;
    }
    IndexAt(texture_coordinate);
}
