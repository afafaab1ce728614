#include "diskprep/diskprep.h"
#include "platform/machine.h"

int main(int argc, char** argv) { return tv::RunProgram(argc, argv, tv::diskprep::RunDiskprep); }
