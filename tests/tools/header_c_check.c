/* The public header must stay usable from C: this file only has to compile. */
#include "PelkoClient.h"

int pelko_header_c_check(void);

int pelko_header_c_check(void)
{
    Pelko_DeviceInfo device = {0};
    Pelko_RecordSettings settings = {0};
    settings.IsCover = true;
    return (int)sizeof(device) + (settings.IsCover ? 1 : 0) + (int)sizeof(Pelko_FrameInfo);
}
