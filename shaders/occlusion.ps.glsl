#version 450
#extension GL_GOOGLE_include_directive : require
// Ambient occlusion from the depth buffer: twelve samples on a spiral in the surface's plane,
// turned per pixel by an ordered dither, each counting how far the depth there rises above the
// surface; the term fades out with distance at the haze density.

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 1) uniform sampler2D depth_texture;

#include "post_uniforms.glsl"
#include "screen_depth.glsl"

layout(location = 0) out vec4 result;

const int SampleCount = 12;
const float Dither[16] = float[16](0.0, 8.0, 2.0, 10.0, 12.0, 4.0, 14.0, 6.0, 3.0, 11.0, 1.0, 9.0, 15.0, 7.0, 13.0, 5.0);

void main() {
    vec2 t = texture_coordinate;
    if (occlusion.w > 1.0) {
        t = (floor(t * screen.xy) + 0.5) * screen.zw;
    }
    float z = DepthAt(t);
    if (z >= 1.0) {
        result = vec4(1.0);
        return;
    }
    vec3 v = ViewPosition(t, z);
    vec3 n = NormalAt(t, v);
    ivec2 pixel = ivec2(gl_FragCoord.xy);
    float j = Dither[(pixel.y % 4) * 4 + (pixel.x % 4)] + 0.5;
    vec3 tangent = normalize(cross(n, abs(n.z) < 0.9 ? vec3(0.0, 0.0, 1.0) : vec3(1.0, 0.0, 0.0)));
    vec3 bitangent = cross(n, tangent);
    float r = occlusion.x;

    float sum = 0.0;
    for (int k = 0; k < SampleCount; ++k) {
        float angle = j * 0.392699093 + float(k) * 2.39996314;
        vec3 s = v + (tangent * cos(angle) + bitangent * sin(angle)) * r * (float(k) + j * 0.0625) / 12.0;
        vec4 clip = vec4(s, 1.0) * view_to_clip;
        if (clip.w <= 0.0) {
            continue;
        }
        vec2 ndc = clip.xy / clip.w;
        vec2 st = vec2(ndc.x * 0.5 + 0.5, 0.5 - ndc.y * 0.5);
        if (st.x < 0.0 || st.x > 1.0 || st.y < 0.0 || st.y > 1.0) {
            continue;
        }
        float depth = DepthAt(st);
        if (depth >= 1.0) {
            continue;
        }
        vec3 d = ViewPosition(st, depth) - v;
        float dd = dot(d, d);
        sum += max(dot(d, n) - 0.02 * r, 0.0) / (dd + 0.01 * r * r) * r * clamp(1.0 - dd / (4.0 * r * r), 0.0, 1.0);
    }
    float o = mix(1.0, clamp(1.0 - occlusion.y * sum / 12.0, 0.0, 1.0), exp(-occlusion.z * length(v)));
    result = vec4(vec3(o), 1.0);
}
