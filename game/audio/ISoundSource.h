#pragma once
// Something a sound can follow: it tells the world position of a sound placed at an offset from it.

#include "runtime/math/Vector3.h"

namespace Qor::Game::Audio {

class ISoundSource {
public:
    virtual ~ISoundSource() = default;
    // The world position of a sound at the offset; changes nothing and does not fail.
    virtual Vector3 SoundPosition(Vector3 offset) const = 0;
};

} // namespace Qor::Game::Audio
