// The title scene "menu": the art and logo, the bouncing play button into the workshop, the music switch,
// the version text, the privacy link and the cross-promotion component behind the parental gate. Each
// visit builds the scene afresh and holds all it shows; leaving removes it completely.
#pragma once

namespace menu {

// Registers the scene "menu" with the composer.
void register_scene();

}  // namespace menu
