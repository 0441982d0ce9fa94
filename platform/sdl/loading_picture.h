#pragma once
// The game's loading picture, drawn on the CPU (no GL: it is up while the GL
// driver still loads): the screen in the opening colour with the game's
// background circles, its title, a row of numbered blocks and a ball with
// its aim dots, letterboxed into the target as the game draws its screen.
#include <SDL.h>

namespace engine::sdl {

// Paints the picture into `target` (any pixel format): the screen
// (screenWidth x screenHeight logical pixels) scaled to fit, black bars
// around it, `rgb` (0xRRGGBB) as its background. Without a font on this
// machine the title and the blocks' numbers are left out. False when SDL
// cannot make the surfaces it paints in.
bool PaintLoadingPicture(SDL_Surface* target, int screenWidth, int screenHeight, Uint32 rgb);

}  // namespace engine::sdl
