// SPDX-License-Identifier: LGPL-2.1-or-later
// closeLibrary: the library's close, every grabber's device closed and released before Aravis shuts down.
#pragma once

// Closes every grabber's device, forgets every handle, waits for every release and shuts
// Aravis down.
// Threads: host; does nothing inside a callback, whose thread it would join.
void closeLibrary();
