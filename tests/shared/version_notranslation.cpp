// A library whose version record has no translation list.
#include "shared/VersionInfo.h"

VYX_VERSION_RECORD_NO_TRANSLATION(1, 0, 0, 0, 1, 2, 3, 4, "FileDescription\0Nobody reads me\0");
