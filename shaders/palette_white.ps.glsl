#version 450
#extension GL_GOOGLE_include_directive : require
// The opaque program's colours for an untinted draw of white vertices. The tint is one there and
// the vertex colour one within the rounding of its interpolation, far less than an 8-bit colour
// step, so it reads neither: a software rasteriser then interpolates only the texture coordinate
// and loads no uniform at each pixel.

#include "indexed.glsl"
#include "palette_entry.glsl"

layout(location = 0) in vec2 texture_coordinate;

layout(location = 0) out vec4 result;

void main() {
    result = vec4(PaletteEntry(StoredIndex(texture_coordinate)), 1.0);
}
