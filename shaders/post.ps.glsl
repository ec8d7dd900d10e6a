#version 450
#extension GL_GOOGLE_include_directive : require
// Post processing of the Enhanced look. For now the scene unchanged; occlusion, glow and haze
// come with the Enhanced passes.

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 0) uniform sampler2D scene_texture;
layout(set = 2, binding = 1) uniform sampler2D depth_texture;
layout(set = 2, binding = 2) uniform sampler2D occlusion_texture;

#include "post_uniforms.glsl"

layout(location = 0) out vec4 result;

void main() {
    result = vec4(textureLod(scene_texture, texture_coordinate, 0.0).rgb, 1.0);
}
