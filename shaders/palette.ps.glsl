#version 450
// Looks the 8-bit index texture up in its palette; index 0 is transparent.

layout(location = 0) in vec2 texture_coordinate;
layout(location = 1) in vec4 vertex_colour;

layout(set = 2, binding = 0) uniform sampler2D index_texture;
layout(set = 2, binding = 1) uniform sampler2D palette_texture;

layout(set = 3, binding = 0) uniform FragmentUniforms {
    vec4 colour;
    int textured;
    int frame_count;
    int frame;
    int unused;
};

layout(location = 0) out vec4 result;

void main() {
    if (textured == 0) {
        result = colour * vertex_colour;
        return;
    }
    vec2 uv = texture_coordinate;
    if (frame_count > 1) {
        // The frames of an animated texture lie one below the other.
        uv.y = (fract(uv.y) + float(frame)) / float(frame_count);
    }
    int index = int(roundEven(texture(index_texture, uv).r * 255.0));
    if (index == 0) {
        discard;
    }
    vec3 entry = texelFetch(palette_texture, ivec2(index, 0), 0).rgb;
    result = vec4(entry, 1.0) * colour * vertex_colour;
}
