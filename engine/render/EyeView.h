#pragma once
// The camera of one eye in a stereo mode: moved sideways by half the eye separation, with its
// frustum shifted so that both eyes' images coincide at the convergence distance.

#include "engine/render/View.h"

namespace Qor::Engine::Render {

// eye is -1 for the left eye and +1 for the right one; 0, or a view without a camera, gives
// the view unchanged. A convergence of 0 or less keeps the cameras parallel.
View EyeView(const View& view, float eye, float separation, float convergence);

} // namespace Qor::Engine::Render
