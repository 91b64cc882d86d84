// Entry point of the measurement program.
#include "app.h"

int main(int argc, char** argv) { return QuanrelMain(argc, argv); }
