#pragma once
// The movies the game plays: the title movie (FLC), which uncovers the title over the night sky
// and ends on the options screen's picture; the end movie (FLC) with its cue sounds; and the
// closing movie (MVE) after it, a ship leaving a planet for the stars, with music.

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoFolder.h"
#include "tools/demo/DemoMenus.h"

namespace Qor::Demo {

// A movie of frames that uncovers the picture after over the picture before, left to right,
// in the given colours (768 bytes).
Bytes RevealMovie(const DemoCanvas& before, const DemoCanvas& after, const Bytes& rgb, std::int32_t frames);

// MISC/FLIC/QOR12.FLC: from the sky to the picture of the options screen.
void WriteTitleMovie(DemoFolder& folder, const DemoCanvas& sky, const DemoCanvas& title);
// MISC/FLIC/QOREND.FLC, the cue sounds of MISC/FINISH.BNI and MISC/FLIC/QORBZK.MVE.
void WriteEndMovie(DemoFolder& folder, const DemoFonts& fonts, DemoRandom random);
// The closing movie: 640 x 480, five seconds at 15 frames a second, fading in and out.
Bytes ClosingMovie(const DemoFonts& fonts, DemoRandom random);

} // namespace Qor::Demo
