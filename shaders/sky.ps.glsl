#version 450
#extension GL_GOOGLE_include_directive : require
// The level's sky panorama behind everything, with its top and bottom colours.

#include "panorama.glsl"

layout(location = 0) in vec3 direction;

layout(location = 0) out vec4 result;

vec3 SkyTexel(int c, int r) {
    int index;
    if (r < 0) {
        index = top_colour;
    } else if (float(r) >= panorama_height) {
        index = bottom_colour;
    } else {
        index = PanoramaIndex(c, r);
    }
    return PaletteColour(index);
}

void main() {
    vec3 d = normalize(direction);
    float column = PanoramaColumn(d);
    float row = PanoramaRow(d);
    vec3 colour;
    if (sampling == 1) {
        vec2 p = vec2(column, row) - 0.5;
        vec2 base = floor(p);
        vec2 f = p - base;
        int c = int(base.x);
        int r = int(base.y);
        vec3 top = mix(SkyTexel(c, r), SkyTexel(c + 1, r), f.x);
        vec3 bottom = mix(SkyTexel(c, r + 1), SkyTexel(c + 1, r + 1), f.x);
        colour = mix(top, bottom, f.y);
    } else {
        colour = SkyTexel(int(column), int(floor(row)));
    }
    result = vec4(colour, 1.0);
}
