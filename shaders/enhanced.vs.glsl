#version 450
// Geometry of the Enhanced look: clip position and world position for lighting.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texture_coordinate;

layout(set = 1, binding = 0, row_major) uniform VertexUniforms {
    mat4 transform;
    mat4 world;
};

layout(location = 0) out vec2 out_texture_coordinate;
layout(location = 1) out vec3 world_position;

void main() {
    gl_Position = vec4(position, 1.0) * transform;
    out_texture_coordinate = texture_coordinate;
    world_position = (vec4(position, 1.0) * world).xyz;
}
