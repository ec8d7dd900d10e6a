#version 450
// Ambient occlusion from the depth buffer. For now no occlusion (1 everywhere); the sampling
// comes with the Enhanced passes.

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 1) uniform sampler2D depth_texture;

layout(set = 3, binding = 0, row_major) uniform PostUniforms {
    mat4 clip_to_view;
    mat4 view_to_clip;
    vec4 screen;
    vec4 occlusion;
    vec4 glow;
};

layout(location = 0) out vec4 result;

void main() {
    result = vec4(1.0);
}
