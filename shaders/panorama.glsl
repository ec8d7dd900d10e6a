// Shared by the sky and mirror pixel programs: the panorama uniforms and textures and the
// column and row of a view direction. The world's vertical axis is z.

layout(set = 2, binding = 0) uniform sampler2D panorama_texture;
layout(set = 2, binding = 1) uniform sampler2D palette_texture;

layout(set = 3, binding = 0) uniform PanoramaUniforms {
    float wrap_width;
    float horizon_row;
    float panorama_offset;
    float panorama_height;
    int top_colour;
    int bottom_colour;
    float row_shift;
    int sampling;
    vec4 camera_position;
};

const float TwoPi = 6.28318530717958647692;

// The remainder with the sign of the dividend, as C's fmod.
float FMod(float a, float b) {
    return a - b * trunc(a / b);
}

float PanoramaColumn(vec3 d) {
    float scale = wrap_width / TwoPi;
    return FMod(FMod(atan(d.x, d.y) * scale + panorama_offset, wrap_width) + wrap_width, wrap_width);
}

float PanoramaRow(vec3 d) {
    float scale = wrap_width / TwoPi;
    return horizon_row - asin(clamp(d.z, -1.0, 1.0)) * scale;
}

// c modulo the wrap width, never negative. Integer division costs a software rasteriser a
// scalar divide per pixel; the float quotient is exact to one for every column a direction
// gives, and the two steps after it mend that one.
int WrapColumn(int c) {
    int w = int(wrap_width);
    int m = c - w * int(floor(float(c) / float(w)));
    m = m < 0 ? m + w : m;
    return m >= w ? m - w : m;
}

int PanoramaIndex(int c, int r) {
    return int(roundEven(texelFetch(panorama_texture, ivec2(WrapColumn(c), r), 0).r * 255.0));
}

// The palette is one row of 256 entries; sampling the middle of an entry, exact in a float, costs
// a software rasteriser less than a texel fetch.
vec3 PaletteColour(int index) {
    return texture(palette_texture, vec2((float(index) + 0.5) / 256.0, 0.5)).rgb;
}
