#version 450
// Position and texture coordinate only: depth-only drawing, and the palette program's untinted
// draws of white vertices, whose pixel stage reads no vertex colour (a software rasteriser then
// sets up one attribute less for each triangle).

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 texture_coordinate;

layout(set = 1, binding = 0, row_major) uniform VertexUniforms {
    mat4 transform;
};

layout(location = 0) out vec2 out_texture_coordinate;

void main() {
    gl_Position = vec4(position, 1.0) * transform;
    out_texture_coordinate = texture_coordinate;
}
