/*
 * Hands the command line to appMain and exits with its result.
 */
#include "engine/app/app.h"

int main(int argc, char** argv) { return clamber::appMain(argc, argv); }
