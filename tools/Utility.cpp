#include "tools/Utility.h"

CUtility* g_pUtility = nullptr;
