#version 450
// The palette program's vertex stage for untinted draws of white vertices: their pixel stage
// reads no vertex colour, so none is passed on, and a software rasteriser sets up one attribute
// less for each triangle. Position and texture coordinate are those of the palette program.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texture_coordinate;

layout(set = 1, binding = 0, row_major) uniform VertexUniforms {
    mat4 view_projection;
};

layout(location = 0) out vec2 out_texture_coordinate;

void main() {
    gl_Position = vec4(position, 1.0) * view_projection;
    out_texture_coordinate = texture_coordinate;
}
