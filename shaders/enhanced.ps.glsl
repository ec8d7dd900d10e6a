#version 450
// The Enhanced look's surfaces. For now the palette colour times the tint; sun, sky, haze,
// shadows and point lights come with the lighting passes.

layout(location = 0) in vec2 texture_coordinate;
layout(location = 1) in vec3 world_position;

layout(set = 2, binding = 0) uniform sampler2D index_texture;
layout(set = 2, binding = 1) uniform sampler2D palette_texture;
layout(set = 2, binding = 2) uniform sampler2D shadow_map;
layout(set = 2, binding = 3) uniform sampler2DArray colour_texture;

layout(set = 3, binding = 0, row_major) uniform FragmentUniforms {
    vec4 colour;
    int textured;
    int frame_count;
    int frame;
    int mode;
    mat4 sun_matrix;
    vec4 sun;
    vec4 sun_colour;
    vec4 sky;
    vec4 ground;
    vec4 camera;
    vec4 haze;
    vec4 shadow;
};

layout(set = 3, binding = 1) uniform PointLights {
    vec4 light_count;
    vec4 lights[32];
};

layout(location = 0) out vec4 result;

void main() {
    if (textured == 0) {
        result = colour;
        return;
    }
    int index = int(roundEven(texture(index_texture, texture_coordinate).r * 255.0));
    if (index == 0) {
        discard;
    }
    result = vec4(texelFetch(palette_texture, ivec2(index, 0), 0).rgb, 1.0) * colour;
}
