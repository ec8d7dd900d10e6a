#version 450
#extension GL_GOOGLE_include_directive : require
// The palette program's colours for an untextured draw, without its branch and the texture reads
// a software rasteriser would make at every pixel all the same.

#include "indexed.glsl"

layout(location = 0) in vec2 texture_coordinate;
layout(location = 1) in vec4 vertex_colour;

layout(location = 0) out vec4 result;

void main() {
    result = colour * vertex_colour;
}
