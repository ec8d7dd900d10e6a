#version 450
#extension GL_GOOGLE_include_directive : require
// Ambient occlusion from the depth buffer. For now no occlusion (1 everywhere); the sampling
// comes with the Enhanced passes.

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 1) uniform sampler2D depth_texture;

#include "post_uniforms.glsl"

layout(location = 0) out vec4 result;

void main() {
    result = vec4(1.0);
}
