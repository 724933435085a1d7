// SPDX-License-Identifier: LGPL-2.1-or-later
// CJsonReport: QJsonDocument in, one indented document out.
#include "jsonreport.h"

#include "console.h"

#include <QtCore/QJsonDocument>

namespace {

// Builds the parts of the --json document from frame statistics, library counters and device
// records, and prints the finished object. frames() takes its snap times from latency(), and
// print() adds the command's name to whatever object it is given. printFailure() goes through
// print() too, so a failure has the same outer shape as a result.
const QString OptionJson = QStringLiteral("json");

// QJsonValue has no constructor for unsigned 64-bit integers, so the count goes in as a double.
// That is exact up to 9007199254740992 (2 to the power 53); larger counts may be rounded.
QJsonValue count(uint64_t nValue)
{
    return static_cast<double>(nValue);
}

} // namespace

QCommandLineOption CJsonReport::option()
{
    return {OptionJson, QStringLiteral("Print one JSON document on stdout; the other lines go to stderr.")};
}

bool CJsonReport::isRequested(const QCommandLineParser& parser)
{
    return parser.isSet(OptionJson);
}

QJsonObject CJsonReport::frames(const CFrameStats& stats, double dFramesPerSecond,
                                const CStreamCounters::Counters* pCounters)
{
    QJsonObject object;
    object.insert(QStringLiteral("framesDelivered"), static_cast<double>(stats.frames()));
    object.insert(QStringLiteral("framesPerSecond"), dFramesPerSecond);
    object.insert(QStringLiteral("lostFrames"), static_cast<double>(stats.lost()));
    // These four start as null and are inserted in any case, so a reader finds the same keys in
    // each document and can tell an unknown value from a zero.
    QJsonValue incomplete = QJsonValue::Null;
    QJsonValue counters = QJsonValue::Null;
    QJsonValue receivePath = QJsonValue::Null;
    QJsonValue socketBuffer = QJsonValue::Null;
    // Needs more than the counters: when they are there but name no receive path, these two stay
    // null while the counts below are still filled in.
    if (pCounters != nullptr && pCounters->nReceivePath != TIS_RECEIVE_PATH_NONE) {
        receivePath = CStreamCounters::receivePathText(pCounters->nReceivePath);
        socketBuffer = QJsonObject{{QStringLiteral("granted"), count(pCounters->nSocketBufferGranted)},
                                   {QStringLiteral("asked"), count(pCounters->nSocketBufferAsked)}};
    }
    if (pCounters != nullptr) {
        incomplete = count(pCounters->nIncomplete);
        // The lost count in here is the library's own, while lostFrames above comes from the
        // tool's frame statistics, so the two can differ.
        counters = QJsonObject{{QStringLiteral("completed"), count(pCounters->nCompleted)},
                               {QStringLiteral("incomplete"), count(pCounters->nIncomplete)},
                               {QStringLiteral("lost"), count(pCounters->nLost)},
                               {QStringLiteral("foreignPackets"), count(pCounters->nForeignPackets)}};
    }
    object.insert(QStringLiteral("incompleteFrames"), incomplete);
    object.insert(QStringLiteral("libraryCounters"), counters);
    object.insert(QStringLiteral("snapToFrameMs"), latency(stats));
    object.insert(QStringLiteral("bitsPerPixel"), stats.frames() > 0 ? QJsonValue(stats.bitsPerPixel()) : QJsonValue());
    object.insert(QStringLiteral("receivePath"), receivePath);
    object.insert(QStringLiteral("socketBufferBytes"), socketBuffer);
    return object;
}

QJsonValue CJsonReport::latency(const CFrameStats& stats)
{
    // Without a sample there is no minimum, mean or maximum to show, so the whole object gives way
    // to null.
    if (stats.latencyCount() == 0)
        return QJsonValue::Null;
    return QJsonObject{{QStringLiteral("count"), static_cast<double>(stats.latencyCount())},
                       {QStringLiteral("min"), stats.latencyMinMs()},
                       {QStringLiteral("mean"), stats.latencyMeanMs()},
                       {QStringLiteral("max"), stats.latencyMaxMs()}};
}

QJsonArray CJsonReport::strings(const QStringList& list)
{
    return QJsonArray::fromStringList(list);
}

QJsonObject CJsonReport::device(const CDeviceInfo::Device& device)
{
    // A default QJsonValue is null, so an empty serial is printed as null and not as an empty
    // string. The name is inserted as it is.
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QJsonValue() : QJsonValue(text); };
    return QJsonObject{{QStringLiteral("name"), device.strName},
                       {QStringLiteral("vendor"), textOrNull(device.strVendor)},
                       {QStringLiteral("model"), textOrNull(device.strModel)},
                       {QStringLiteral("serial"), textOrNull(device.strSerial)},
                       {QStringLiteral("address"), textOrNull(device.strAddress)},
                       {QStringLiteral("mac"), textOrNull(device.strMac)}};
}

void CJsonReport::print(const QString& command, QJsonObject document)
{
    // The document was passed by value, so the caller's object stays unchanged. A "command" key
    // already in it would be replaced.
    document.insert(QStringLiteral("command"), command);
    CConsole::document(QJsonDocument(document).toJson(QJsonDocument::Indented));
}

void CJsonReport::printFailure(const QString& command, const QString& error)
{
    print(command, QJsonObject{{QStringLiteral("error"), error}});
}
