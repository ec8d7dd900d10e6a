#version 450
#extension GL_GOOGLE_include_directive : require
// The palette program's colours for a still texture without a transparent index: it neither
// discards nor branches, which a software rasteriser would otherwise pay for at every pixel, and
// the depth test may run before it.

#include "indexed.glsl"
#include "palette_entry.glsl"

layout(location = 0) in vec2 texture_coordinate;
layout(location = 1) in vec4 vertex_colour;

layout(location = 0) out vec4 result;

void main() {
    vec3 entry = PaletteEntry(StoredIndex(texture_coordinate));
    result = vec4(entry, 1.0) * colour * vertex_colour;
}
