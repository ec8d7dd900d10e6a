#version 450
// Depth-only drawing: transparent texels (index 0) leave no depth.

layout(location = 0) in vec2 texture_coordinate;

layout(set = 2, binding = 0) uniform sampler2D index_texture;

layout(set = 3, binding = 0) uniform FragmentUniforms {
    vec4 colour;
    int textured;
    int frame_count;
    int frame;
    int unused;
};

void main() {
    if (textured == 0) {
        return;
    }
    vec2 uv = texture_coordinate;
    if (frame_count > 1) {
        uv.y = (fract(uv.y) + float(frame)) / float(frame_count);
    }
    int index = int(roundEven(texture(index_texture, uv).r * 255.0));
    if (index == 0) {
        discard;
    }
}
