#include "app/runner.h"

int main(int argc, char** argv) { return pd::app::run(argc, argv); }
