// The palette programs' colour look-up. The palette is one row of 256 entries: the middle of entry
// i, (i + 0.5) / 256, is exact in a float and its nearest texel is i. A software rasteriser samples
// this way with far less work than a texel fetch, which looks a mip level up for every pixel.

layout(set = 2, binding = 1) uniform sampler2D palette_texture;

vec3 PaletteEntry(int index) {
    return texture(palette_texture, vec2((float(index) + 0.5) / 256.0, 0.5)).rgb;
}
