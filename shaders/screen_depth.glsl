// What the occlusion and post programs share: the scene depth mapped back to 0..1 (the near
// and far halves of the depth range undone), eye-relative positions and the surface normal
// rebuilt from the depth of neighbouring pixels. Needs depth_texture and the post uniforms.

float MappedDepth(float d) {
    return d < 0.5 ? 2.0 * d : 2.0 * (d - 0.5);
}

ivec2 PixelAt(vec2 t) {
    return clamp(ivec2(t * screen.xy), ivec2(0), ivec2(screen.xy) - 1);
}

float DepthAt(vec2 t) {
    return MappedDepth(texelFetch(depth_texture, PixelAt(t), 0).r);
}

vec3 ViewPosition(vec2 t, float z) {
    vec4 p = vec4(2.0 * t.x - 1.0, 1.0 - 2.0 * t.y, z, 1.0) * clip_to_view;
    return p.xyz / p.w;
}

vec3 PositionAt(vec2 t) {
    return ViewPosition(t, DepthAt(t));
}

// Of the differences toward the two neighbours on an axis, the shorter one: it stays on the
// surface at an edge.
vec3 ShorterDifference(vec2 t, vec3 v, vec2 step) {
    vec3 forward = PositionAt(t + step) - v;
    vec3 backward = v - PositionAt(t - step);
    return dot(forward, forward) < dot(backward, backward) ? forward : backward;
}

vec3 NormalAt(vec2 t, vec3 v) {
    vec3 dx = ShorterDifference(t, v, vec2(screen.z, 0.0));
    vec3 dy = ShorterDifference(t, v, vec2(0.0, screen.w));
    vec3 n = normalize(cross(dx, dy));
    return dot(n, v) > 0.0 ? -n : n;
}
