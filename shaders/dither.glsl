// A fixed per-pixel noise of +-0.5/255 added before the colour is stored, so that smooth
// gradients do not band.

float DitherNoise(vec2 pixel) {
    return fract(52.9829178 * fract(dot(pixel, vec2(0.0671105608, 0.00583714992))));
}

vec3 Dithered(vec3 rgb, vec2 pixel) {
    return rgb + (DitherNoise(pixel) - 0.5) / 255.0;
}
