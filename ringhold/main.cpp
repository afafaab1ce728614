#include "platform/machine.h"
#include "ringhold/ringhold.h"

int main(int argc, char** argv) { return tv::RunProgram(argc, argv, tv::ringhold::RunRinghold); }
