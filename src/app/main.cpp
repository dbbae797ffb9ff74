// zoralt: the desktop launcher.
#include "app/launcher.h"

int main(int argc, char** argv) { return zoralt::run_launcher(argc, argv); }
