// SPDX-License-Identifier: LGPL-2.1-or-later
// ReadOnlyDevice: a camera's GenICam description and features read through an Aravis device that only ever reads.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <arv.h>

class CGvcpReader;

// Aravis's own device takes control of the camera at its open; this one reads the description
// and the registers through CGvcpReader and refuses every write, so Aravis's node map can
// evaluate the camera's features (their registers, formulas, selectors) without changing the
// camera or disturbing the application that streams from it. Threads: the one that made it.
namespace ReadOnlyDevice {

// The description the device's first URL names: "Local:NAME.xml;ADDRESS;LENGTH" or a .zip
// of one file. Empty, with the reason, where it cannot be read.
QByteArray readDescription(CGvcpReader& reader, QString* pError);
// A new device on the reader (which outlives it) with the description; unref it when done.
ArvDevice* create(CGvcpReader& reader, const QByteArray& description);

}
