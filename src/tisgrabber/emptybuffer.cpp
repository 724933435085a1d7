// isEmptyBuffer: a failed buffer that holds not one byte of image.
#include "emptybuffer.h"

bool isEmptyBuffer(ArvBuffer* pBuffer)
{
    size_t nReceived = 0;
    arv_buffer_get_data(pBuffer, &nReceived);
    return arv_buffer_get_status(pBuffer) != ARV_BUFFER_STATUS_SUCCESS && nReceived == 0;
}
