#version 450
#extension GL_GOOGLE_include_directive : require
// Looks the 8-bit index texture up in its palette; index 0 is transparent.

#include "indexed.glsl"
#include "palette_entry.glsl"

layout(location = 0) in vec2 texture_coordinate;
layout(location = 1) in vec4 vertex_colour;

layout(location = 0) out vec4 result;

void main() {
    if (textured == 0) {
        result = colour * vertex_colour;
        return;
    }
    int index = IndexAt(texture_coordinate);
    vec3 entry = PaletteEntry(index);
    result = vec4(entry, 1.0) * colour * vertex_colour;
}
