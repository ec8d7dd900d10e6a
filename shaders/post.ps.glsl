#version 450
#extension GL_GOOGLE_include_directive : require
// The Enhanced look's last pass: the lit scene darkened by the occlusion term (upsampled with a
// depth-aware 4 x 4 filter), brightened by a glow from its small mip levels, and dithered.

#include "dither.glsl"

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 0) uniform sampler2D scene_texture;
layout(set = 2, binding = 1) uniform sampler2D depth_texture;
layout(set = 2, binding = 2) uniform sampler2D occlusion_texture;

#include "post_uniforms.glsl"
#include "screen_depth.glsl"

layout(location = 0) out vec4 result;

const float Gamma = 2.2;

// The mean occlusion of the 4 x 4 texels around the pixel that lie on its surface; the pixel's
// own texel when none does.
float Occlusion(vec2 t, vec3 v, vec3 n) {
    int s = max(int(occlusion.w), 1);
    ivec2 b = PixelAt(t) / s;
    ivec2 last = textureSize(occlusion_texture, 0) - 1;
    float sum = 0.0;
    int count = 0;
    for (int y = -2; y <= 1; ++y) {
        for (int x = -2; x <= 1; ++x) {
            ivec2 texel = clamp(b + ivec2(x, y), ivec2(0), last);
            vec2 centre = (vec2(texel) + 0.5) * float(s) * screen.zw;
            float depth = DepthAt(centre);
            if (depth >= 1.0) {
                continue;
            }
            if (abs(dot(ViewPosition(centre, depth) - v, n)) <= 0.02 * length(v)) {
                sum += texelFetch(occlusion_texture, texel, 0).r;
                count += 1;
            }
        }
    }
    return count > 0 ? sum / float(count) : texelFetch(occlusion_texture, clamp(b, ivec2(0), last), 0).r;
}

void main() {
    vec2 t = texture_coordinate;
    vec3 c = pow(max(textureLod(scene_texture, t, 0.0).rgb, vec3(0.0)), vec3(Gamma));
    float z = DepthAt(t);
    if (z < 1.0) {
        vec3 v = ViewPosition(t, z);
        c *= Occlusion(t, v, NormalAt(t, v));
    }
    vec3 m = (textureLod(scene_texture, t, glow.w).rgb + textureLod(scene_texture, t, glow.w + 2.0).rgb) * 0.5;
    vec3 g = pow(max(m, vec3(0.0)), vec3(Gamma));
    vec3 amount = clamp((g * glow.x + max(g - glow.y, vec3(0.0))) * glow.z, 0.0, 1.0);
    c = max(1.0 - (1.0 - c) * (1.0 - amount), vec3(0.0));
    result = vec4(Dithered(pow(c, vec3(1.0 / Gamma)), gl_FragCoord.xy), 1.0);
}
