#version 450
// Mirror surfaces: their world position goes on to the pixel program.

layout(location = 0) in vec3 position;

layout(set = 1, binding = 0, row_major) uniform VertexUniforms {
    mat4 view_projection;
};

layout(location = 0) out vec3 world_position;

void main() {
    gl_Position = vec4(position, 1.0) * view_projection;
    world_position = position;
}
