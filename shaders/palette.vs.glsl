#version 450
// Textured and coloured geometry of the Original look, and every 2D image.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texture_coordinate;
layout(location = 2) in vec4 colour;

layout(set = 1, binding = 0, row_major) uniform VertexUniforms {
    mat4 view_projection;
};

layout(location = 0) out vec2 out_texture_coordinate;
layout(location = 1) out vec4 out_colour;

void main() {
    gl_Position = vec4(position, 1.0) * view_projection;
    out_texture_coordinate = texture_coordinate;
    out_colour = colour;
}
