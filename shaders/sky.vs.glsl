#version 450
// One triangle over the whole screen at the far plane; each corner carries its view direction.

layout(set = 1, binding = 0, row_major) uniform VertexUniforms {
    mat4 clip_to_direction;
};

layout(location = 0) out vec3 direction;

void main() {
    int i = gl_VertexIndex;
    float x = i == 1 ? 3.0 : -1.0;
    float y = i == 2 ? 3.0 : -1.0;
    gl_Position = vec4(x, y, 1.0, 1.0);
    vec4 d = vec4(x, y, 1.0, 1.0) * clip_to_direction;
    direction = d.xyz / d.w;
}
