#version 450
// The gamma pass: each colour channel raised to gamma.x.

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 0) uniform sampler2D frame_texture;

layout(set = 3, binding = 0) uniform GammaUniforms {
    vec4 gamma;
};

layout(location = 0) out vec4 result;

void main() {
    vec3 rgb = textureLod(frame_texture, texture_coordinate, 0.0).rgb;
    result = vec4(pow(rgb, vec3(gamma.x)), 1.0);
}
