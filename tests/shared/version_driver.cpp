// A stand-in rig driver library that carries a version record.
#include "shared/VersionInfo.h"

VYX_VERSION_RECORD(2, 5, 0, 7, 1, 25, 3, 12,
                   "CompanyName\0OSTREL\0"
                   "FileDescription\0Test rig driver\0"
                   "Comments\0\0");

extern "C" __attribute__((visibility("default"))) int DrvIsConnected() { return 0; }
