#version 450
#extension GL_GOOGLE_include_directive : require
// The Enhanced look's surfaces, in linear light. Lit surfaces (mode 1) take the sky and ground
// hemisphere, the sun with its shadow map and up to 16 point lights, scaled by the exposure and
// rolled off above the knee; other surfaces (mode 2) keep their albedo. Both are hazed with
// distance and dithered. Overlays (modes 3 and 4) are drawn as they are.
//
// No branch here may depend on uniforms alone: every uniform a branch or loop tests goes through
// Varying(). Software Vulkan (lavapipe) compiles a new copy of a program whose branches test only
// uniforms each time its uniforms are uploaded, and keeps every copy; these uniforms are uploaded
// for every item, so the process grew without end.

#include "dither.glsl"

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

const float Gamma = 2.2;

// Zero that the compiler cannot know ahead of the pixel (the pixel's position is never negative).
int PixelZero() {
    return gl_FragCoord.x < 0.0 ? 1 : 0;
}
int Varying(int value) {
    return value + PixelZero();
}
float Varying(float value) {
    return value + float(PixelZero());
}

// One texel of the frame's palette colours; outside the frame it is transparent.
vec4 PaletteTexel(ivec2 texel, int frameHeight, int layer, int width) {
    if (texel.x < 0 || texel.y < 0 || texel.x >= width || texel.y >= frameHeight) {
        return vec4(0.0);
    }
    float value = texelFetch(index_texture, ivec2(texel.x, texel.y + layer * frameHeight), 0).r;
    int index = int(roundEven(value * 255.0));
    if (index == 0) {
        return vec4(0.0);
    }
    return vec4(texelFetch(palette_texture, ivec2(index, 0), 0).rgb, 1.0);
}

// The overlay image filtered from its index texture through its palette.
vec4 PaletteColour(vec2 uv, int layer) {
    ivec2 size = textureSize(index_texture, 0);
    int frameHeight = size.y / max(Varying(frame_count), 1);
    vec2 q = uv * vec2(size.x, frameHeight) - 0.5;
    ivec2 base = ivec2(floor(q));
    vec2 f = fract(q);
    vec4 top = mix(PaletteTexel(base, frameHeight, layer, size.x), PaletteTexel(base + ivec2(1, 0), frameHeight, layer, size.x), f.x);
    vec4 bottom = mix(PaletteTexel(base + ivec2(0, 1), frameHeight, layer, size.x),
                      PaletteTexel(base + ivec2(1, 1), frameHeight, layer, size.x), f.x);
    return mix(top, bottom, f.y);
}

// 1 where the sun reaches the point, 0 in full shadow; shadows fade out toward the map's rim.
float SunVisibility(vec3 p, vec3 n) {
    if (Varying(shadow.w) == 0.0) {
        return 1.0;
    }
    vec4 q = vec4(p + n * shadow.z, 1.0) * sun_matrix;
    vec2 d = q.xy / q.w;
    float m = max(abs(d.x), abs(d.y));
    if (!(m < 1.0 && q.z < 1.0)) {
        return 1.0;
    }
    vec2 t = vec2(d.x * 0.5 + 0.5, 0.5 - d.y * 0.5) * shadow.x - 0.5;
    vec2 i = floor(t);
    vec2 f = t - i;
    ivec2 last = ivec2(int(shadow.x) - 1);
    float lit[4];
    const ivec2 offsets[4] = ivec2[4](ivec2(0, 0), ivec2(1, 0), ivec2(0, 1), ivec2(1, 1));
    for (int k = 0; k < 4; ++k) {
        ivec2 texel = clamp(ivec2(i) + offsets[k], ivec2(0), last);
        lit[k] = q.z - shadow.y <= texelFetch(shadow_map, texel, 0).r ? 1.0 : 0.0;
    }
    float s = mix(mix(lit[0], lit[1], f.x), mix(lit[2], lit[3], f.x), f.y);
    return mix(s, 1.0, clamp((m - 0.9) * 10.0, 0.0, 1.0));
}

vec3 PointLighting(vec3 p, vec3 n) {
    vec3 sum = vec3(0.0);
    int count = int(Varying(light_count.x));
    for (int i = 0; i < count; ++i) {
        vec4 l = lights[2 * i];
        vec3 v = l.xyz - p;
        float distanceSquared = dot(v, v);
        float reach = l.w * l.w;
        if (distanceSquared < reach) {
            float k = 1.0 - distanceSquared / reach;
            float facing = clamp(dot(n, v / sqrt(max(distanceSquared, 0.0001))), 0.0, 1.0);
            sum += lights[2 * i + 1].rgb * facing * k * k;
        }
    }
    return sum;
}

// Values at or above the knee roll off toward 1.
vec3 Shoulder(vec3 c, float knee) {
    vec3 rolled = 1.0 - (1.0 - knee) * exp(-(c - knee) / (1.0 - knee));
    return mix(c, rolled, greaterThanEqual(c, vec3(knee)));
}

void main() {
    vec3 p = world_position;
    vec3 n = normalize(cross(dFdx(p), dFdy(p)));
    if (dot(n, camera.xyz - p) < 0.0) {
        n = -n;
    }
    int surface = Varying(mode);
    int layer = Varying(frame_count) > 1 ? frame : 0;

    vec4 c = vec4(1.0);
    if (Varying(textured) != 0) {
        c = surface == 3 ? PaletteColour(texture_coordinate, layer)
                      : texture(colour_texture, vec3(texture_coordinate, float(layer)));
    }
    if (surface == 3 || surface == 4) {
        vec3 rgb = c.a > 0.0 ? c.rgb / c.a : c.rgb;
        result = vec4(rgb, c.a) * colour;
        return;
    }
    if (c.a < 0.5) {
        discard;
    }
    vec3 albedo = pow(max(c.rgb / c.a * colour.rgb, vec3(0.0)), vec3(Gamma));

    vec3 lit = albedo;
    if (surface == 1) {
        vec3 hemisphere = mix(ground.rgb, sky.rgb, n.z * 0.5 + 0.5);
        vec3 sunTerm = sun_colour.rgb * max(dot(n, -sun.xyz), 0.0) * SunVisibility(p, n);
        lit = Shoulder(albedo * sun.w * (hemisphere + sunTerm + PointLighting(p, n)), sky.w);
    }
    float hazeAmount = 1.0 - exp(-haze.w * distance(p, camera.xyz));
    lit = max(mix(lit, pow(max(haze.rgb, vec3(0.0)), vec3(Gamma)), hazeAmount), vec3(0.0));
    result = vec4(Dithered(pow(lit, vec3(1.0 / Gamma)), gl_FragCoord.xy), colour.a);
}
