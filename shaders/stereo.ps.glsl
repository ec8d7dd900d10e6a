#version 450
// Composes the two eye images: side by side, interlaced rows, top and bottom, or two
// barrel-distorted halves for a VR viewer. mode = (layout, swap, aspect, 0).

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 0) uniform sampler2D left_texture;
layout(set = 2, binding = 1) uniform sampler2D right_texture;

layout(set = 3, binding = 0) uniform StereoUniforms {
    vec4 mode;
};

layout(location = 0) out vec4 result;

vec4 Eye(bool left, vec2 uv) {
    return left ? textureLod(left_texture, uv, 0.0) : textureLod(right_texture, uv, 0.0);
}

vec4 ViewerHalf(vec2 uv) {
    float a = mode.z;
    vec2 scale = vec2(a, 1.0);
    vec2 p = (vec2(fract(2.0 * uv.x), uv.y) - 0.5) * 2.0 * scale;
    float r2 = dot(p, p);
    float k2 = a * a;
    float n = 1.0 + 0.22 * k2 + 0.24 * k2 * k2;
    vec2 q = p * (1.0 + 0.22 * r2 + 0.24 * r2 * r2) / n / (2.0 * scale) + 0.5;
    if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0) {
        return vec4(0.0, 0.0, 0.0, 1.0);
    }
    return Eye(uv.x < 0.5, q);
}

void main() {
    vec2 uv = texture_coordinate;
    bool swapped = mode.y > 0.5;
    if (mode.x < 0.5) {
        result = Eye((uv.x < 0.5) != swapped, vec2(fract(2.0 * uv.x), uv.y));
    } else if (mode.x < 1.5) {
        bool even = (int(floor(gl_FragCoord.y)) % 2) == 0;
        result = Eye(even != swapped, uv);
    } else if (mode.x < 2.5) {
        result = Eye((uv.y < 0.5) != swapped, vec2(uv.x, fract(2.0 * uv.y)));
    } else {
        result = ViewerHalf(uv);
    }
}
