#version 450
#extension GL_GOOGLE_include_directive : require
// The sky panorama as seen from the camera through a mirror surface; rows wrap around.

#include "panorama.glsl"

layout(location = 0) in vec3 world_position;

layout(location = 0) out vec4 result;

void main() {
    vec3 d = normalize(world_position - camera_position.xyz);
    float column = PanoramaColumn(d);
    float row = PanoramaRow(d);
    float rowIndex = FMod(FMod(floor(row) + row_shift, panorama_height) + panorama_height, panorama_height);
    int index = PanoramaIndex(int(column), int(rowIndex));
    result = vec4(PaletteColour(index), 1.0);
}
