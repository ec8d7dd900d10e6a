#version 450
// One triangle over the whole screen; texture coordinate (0, 0) is the top left of the image.
// Shared by every full-screen pass.

layout(location = 0) out vec2 texture_coordinate;

void main() {
    int i = gl_VertexIndex;
    gl_Position = vec4(i == 1 ? 3.0 : -1.0, i == 2 ? 3.0 : -1.0, 0.0, 1.0);
    texture_coordinate = vec2(i == 1 ? 2.0 : 0.0, i == 2 ? -1.0 : 1.0);
}
