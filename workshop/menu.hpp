// The title scene "menu": the art and logo, the bouncing play button into the workshop, the music switch,
// the version text, the privacy link and the cross-promotion component behind the parental gate. Each
// visit builds the scene afresh; leaving removes it completely.
#pragma once

#include "platform/particles.hpp"

// The particle library, reachable app-wide once the title scene's module has loaded (start-up always
// opens the title scene first); null before that.
extern platform::ParticleLibrary* Particles;

namespace menu {

// Registers the scene "menu" with the composer.
void register_scene();

}  // namespace menu
