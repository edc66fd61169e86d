/*
 * Runs extractor::Run through console::RunProgram and returns its result.
 */
#include "console/program.h"
#include "extractor/run.h"

int main(int argc, char** argv) { return console::RunProgram(argc, argv, extractor::Run); }
