#pragma once
// The movies, in the FLC format the game plays: the title movie, which uncovers the title over
// the night sky and ends on the options screen's picture, and the end movie with its cue sounds.

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoMenus.h"

namespace Qor::Demo {

// A movie of frames that uncovers the picture after over the picture before, left to right,
// in the given colours (768 bytes).
Bytes RevealMovie(const DemoCanvas& before, const DemoCanvas& after, const Bytes& rgb, std::int32_t frames);

// MISC/FLIC/QOR12.FLC: from the sky to the picture of the options screen.
void WriteTitleMovie(DemoFolder& folder, const DemoCanvas& sky, const DemoCanvas& title);
// MISC/FLIC/QOREND.FLC and the cue sounds of MISC/FINISH.BNI.
void WriteEndMovie(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random);

} // namespace Qor::Demo
