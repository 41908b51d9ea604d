#include "app/runner.h"
#include "platform/render/game_frontend.h"

int main(int argc, char** argv) { return pd::app::run(argc, argv, &pd::render::makeGameFrontend); }
