#include "integration/PlugIn.h"

CPlugIn* g_pPlugIn = nullptr;
