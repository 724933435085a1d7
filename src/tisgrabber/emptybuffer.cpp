// isEmptyBuffer: a failed buffer without an id and without data.
#include "emptybuffer.h"

bool isEmptyBuffer(ArvBuffer* pBuffer)
{
    size_t nReceived = 0;
    arv_buffer_get_data(pBuffer, &nReceived);
    return arv_buffer_get_status(pBuffer) != ARV_BUFFER_STATUS_SUCCESS && arv_buffer_get_frame_id(pBuffer) == 0
        && nReceived == 0;
}
