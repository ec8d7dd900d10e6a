// The uniforms of the Enhanced look's screen passes (occlusion and post processing).

layout(set = 3, binding = 0, row_major) uniform PostUniforms {
    mat4 clip_to_view;
    mat4 view_to_clip;
    vec4 screen;
    vec4 occlusion;
    vec4 glow;
};
