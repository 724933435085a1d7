// SPDX-License-Identifier: LGPL-2.1-or-later
// DescriptionSlot: the image description of a grabber's device, readable from any thread.
#include "descriptionslot.h"

void DescriptionSlot::set(const ImageDescription& description)
{
    MutexLock lock(m_mutex);
    m_description = description;
    m_bValid = true;
}

void DescriptionSlot::clear()
{
    MutexLock lock(m_mutex);
    m_bValid = false;
}

bool DescriptionSlot::get(ImageDescription& description) const
{
    MutexLock lock(m_mutex);
    description = m_description;
    return m_bValid;
}
