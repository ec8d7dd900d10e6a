// What the indexed-texture programs share: their uniforms and the index look-up. The frames of an
// animated texture lie one below the other; index 0 is transparent and leaves nothing.

layout(set = 2, binding = 0) uniform sampler2D index_texture;

layout(set = 3, binding = 0) uniform FragmentUniforms {
    vec4 colour;
    int textured;
    int frame_count;
    int frame;
    int unused;
};

// The index under the coordinate, transparent or not.
int StoredIndex(vec2 uv) {
    return int(roundEven(texture(index_texture, uv).r * 255.0));
}

int IndexAt(vec2 texture_coordinate) {
    vec2 uv = texture_coordinate;
    if (frame_count > 1) {
        uv.y = (fract(uv.y) + float(frame)) / float(frame_count);
    }
    int index = StoredIndex(uv);
    if (index == 0) {
        discard;
    }
    return index;
}
