/*
 * Loads the MainMenu scene as soon as this component starts.
 */
#include "menus/splash_video.h"

#include "platform/core/reflect.h"
#include "platform/core/world.h"

void SplashVideo::start() { pd::World::current().loadScene("MainMenu"); }

PD_COMPONENT(SplashVideo)
