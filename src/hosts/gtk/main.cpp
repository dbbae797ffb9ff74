// zoralt: the desktop launcher.
#include "hosts/gtk/launcher.h"

int main(int argc, char** argv) { return zoralt::run_launcher(argc, argv); }
