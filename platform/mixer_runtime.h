#pragma once
// SDL2_mixer, opened at run time (platform/mixer_runtime.cpp).
#include "platform/shared_library.h"

namespace engine {

SharedLibrary& MixerLibrary();

}  // namespace engine
