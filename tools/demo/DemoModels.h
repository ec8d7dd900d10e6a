#pragma once
// Models built of boxes: the player's fall figure and its animation, the enemies, the pickups,
// the missile and the explosion, in palette colours or the textures of the given materials.

#include "tools/demo/Writers.h"

#include <string>
#include <vector>

namespace Qor::Demo {

struct BoxShape {
    std::string Part;
    Vector3 Min, Max;
    std::int16_t Material = 0; // an index into the model's materials, or minus a palette colour
};

// A model part of the boxes, with texture coordinates of 0 to 4 across each face.
ModelPartFixture BoxPart(const std::string& name, const std::vector<BoxShape>& boxes);
// A model of one part per distinct BoxShape::Part name, in first-seen order.
ModelFixture BoxModel(const std::vector<BoxShape>& boxes, std::vector<std::string> materials, bool multiPart);

// The fall's figure: parts "BODY", "PACK", "HEAD", "ARMS" and "LEGS" ("SKIN" on the head and
// palette colours elsewhere), about 20 units tall times the scale, falling face down along -z.
ModelFixture FigureModel(std::uint8_t suitColour, float scale = 1);
// Its animation of frames, for the figure of that scale: the arms and the legs swing.
Bytes FigureAnimation(std::int32_t frames, float scale = 1);
// The parachute: a canopy over the figure.
ModelFixture ChuteModel();

} // namespace Qor::Demo
