#include "setup/ComSet.h"

int CComSet::AddPortCallback(void* context, const vyx::SerialPortInfo* info)
{
    if (!info || !info->portName)
        return 1;
    const vyx::SerialPortInfo safe{info->portName, info->friendlyName ? info->friendlyName : "",
                                   info->enumeratorName};
    return vyx::AddPortToGlobalLists(context, &safe);
}
