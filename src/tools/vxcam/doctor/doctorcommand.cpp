// SPDX-License-Identifier: LGPL-2.1-or-later
// CDoctorCommand: `vxcam doctor`, the host's settings checked against the cameras it reaches, read only.
#include "doctorcommand.h"

#include "cameramodule.h"
#include "console.h"
#include "doctorchecks.h"
#include "exitcode.h"
#include "firewallrules.h"
#include "jsonreport.h"
#include "libraryextras.h"
#include "optionvalue.h"
#include "streamlink.h"

namespace {

const QString OptionDevice = QStringLiteral("device");

const HostInterface* interfaceNamed(const HostFacts& host, const QString& name)
{
    for (const HostInterface& interface : host.interfaces)
        if (interface.strName == name)
            return &interface;
    return nullptr;
}

QString cameraLine(const CameraFacts& camera, const QString& interface)
{
    QString line = QStringLiteral("camera %1 at %2").arg(camera.strName, camera.strAddress);
    if (!interface.isEmpty())
        line += QStringLiteral(" on %1").arg(interface);
    QStringList parts;
    if (camera.nPacketBytes > 0)
        parts << QStringLiteral("packets of %1 bytes").arg(camera.nPacketBytes);
    if (camera.bandwidth() > 0)
        parts << QStringLiteral("%1 frames/s of %2 bytes, %3 MB/s")
                     .arg(camera.dFrameRate, 0, 'f', 1)
                     .arg(camera.nPayloadBytes)
                     .arg(camera.bandwidth() / 1e6, 0, 'f', 1);
    return parts.isEmpty() ? line : line + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

QString interfaceLine(const HostInterface& interface)
{
    QString line = QStringLiteral("interface %1 %2/%3, MTU %4").arg(interface.strName, addressText(interface.nAddress)).arg(interface.nPrefix).arg(interface.nMtu);
    if (interface.nSpeedMbps > 0)
        line += QStringLiteral(", %1 Mb/s").arg(interface.nSpeedMbps);
    if (interface.bLoopback)
        return line;
    if (interface.nLinkMbps > 0)
        return line + QStringLiteral("; the bandwidth budget takes %1 Mb/s (%2)").arg(interface.nLinkMbps).arg(interface.strLinkSource);
    return line + QStringLiteral("; the bandwidth budget knows no speed of it");
}

QJsonObject findingJson(const Finding& finding)
{
    QJsonObject object{{QStringLiteral("check"), finding.strCheck}, {QStringLiteral("subject"), finding.strSubject},
                       {QStringLiteral("text"), finding.strText}};
    if (finding.bProblem)
        object.insert(QStringLiteral("fix"), finding.strFix);
    return object;
}

} // namespace

QString CDoctorCommand::summary() const
{
    return QStringLiteral("Check the host's network for the cameras; exit 1 on a finding.");
}

void CDoctorCommand::declareOptions(QCommandLineParser& parser) const
{
    parser.addOption({OptionDevice, QStringLiteral("Check only this device, as `vxcam list` shows it."), QStringLiteral("name")});
    parser.addOption(CJsonReport::option());
}

bool CDoctorCommand::readOptions(const QCommandLineParser& parser, QString* pError)
{
    m_bJson = CJsonReport::isRequested(parser);
    if (!OptionValue::readText(parser, OptionDevice, QStringLiteral("a device name"), &m_strDevice, pError))
        return false;
    if (parser.isSet(OptionDevice) && m_strDevice.isEmpty()) {
        *pError = QStringLiteral("--device needs a device name");
        return false;
    }
    return true;
}

int CDoctorCommand::run(const QString& modulePath)
{
    CConsole::setDocumentMode(m_bJson);
    QString error;
    if (!listCameras(modulePath, &error)) {
        if (m_bJson)
            CJsonReport::printFailure(name(), error);
        return ReportFailure(error);
    }
    m_host = HostFacts::read();
    takeLinkSpeeds(modulePath);
    placeCameras();
    check();
    return report();
}

// Without --device a module that does not load leaves the host's own checks; with it, the
// device must be listed.
bool CDoctorCommand::listCameras(const QString& modulePath, QString* pError)
{
    CCameraModule module;
    QList<QString> names;
    QString error;
    if (!module.load(modulePath, &error) || !module.listDevices(&names, &error)) {
        if (!m_strDevice.isEmpty()) {
            *pError = error;
            return false;
        }
        m_findings << Finding{QStringLiteral("cameras"), QStringLiteral("host"), QStringLiteral("no cameras listed: %1").arg(error), QString(), false};
        return true;
    }
    if (!m_strDevice.isEmpty() && !names.contains(m_strDevice)) {
        *pError = QStringLiteral("device %1 is not listed (vxcam list shows the devices)").arg(m_strDevice);
        return false;
    }
    const CLibraryExtras extras(module.path());
    const QList<CDeviceInfo::Device> devices = extras.devices();
    for (const QString& deviceName : names) {
        if (!m_strDevice.isEmpty() && deviceName != m_strDevice)
            continue;
        QString address;
        for (const CDeviceInfo::Device& device : devices)
            if (device.strName == deviceName)
                address = device.strAddress;
        m_cameras << CameraFacts::read(deviceName, address);
    }
    return true;
}

// The speed the grabber library's bandwidth budget takes for each link, where the library
// tells it; else the speed ethtool tells, as a library without a budget leaves the link to it.
void CDoctorCommand::takeLinkSpeeds(const QString& modulePath)
{
    const CLibraryExtras extras(modulePath);
    for (HostInterface& interface : m_host.interfaces) {
        uint64_t nMegabits = 0;
        uint32_t nSource = 0;
        if (!extras.offersLinkSpeed()) {
            interface.nLinkMbps = interface.nSpeedMbps > 0 ? static_cast<uint64_t>(interface.nSpeedMbps) : 0;
            interface.strLinkSource = QStringLiteral("ethtool");
        } else if (extras.linkSpeed(interface.strName, &nMegabits, &nSource)) {
            interface.nLinkMbps = nMegabits;
            interface.strLinkSource = CStreamLink::speedSourceText(nSource);
        }
    }
}

// Each camera to the interface whose subnet holds it, else the one the kernel routes it through.
void CDoctorCommand::placeCameras()
{
    for (const CameraFacts& camera : m_cameras) {
        const int nSubnet = m_host.subnetOf(camera.nAddress);
        const int nRoute = camera.nAddress != 0 ? m_host.routeTo(camera.nAddress) : -1;
        m_findings << DoctorChecks::subnet(camera, m_host, nSubnet, nRoute);
        const int nInterface = nSubnet >= 0 ? nSubnet : nRoute;
        if (!camera.strUnread.isEmpty())
            m_findings << Finding{QStringLiteral("camera"), camera.strName,
                                  QStringLiteral("%1 told not all: %2; what depends on it is not checked").arg(camera.strName, camera.strUnread),
                                  QString(), false};
        if (nInterface < 0)
            continue;
        const QString interface = m_host.interfaces[nInterface].strName;
        m_byInterface[interface] << camera;
        m_cameraInterface[camera.strName] = interface;
    }
    if (!m_cameras.isEmpty())
        return;
    // The loopback too where it is all there is, as in a namespace of simulated cameras.
    for (const HostInterface& interface : m_host.interfaces)
        if (!interface.bLoopback)
            m_byInterface.insert(interface.strName, {});
    if (!m_byInterface.isEmpty())
        return;
    for (const HostInterface& interface : m_host.interfaces)
        m_byInterface.insert(interface.strName, {});
}

void CDoctorCommand::check()
{
    for (auto it = m_byInterface.cbegin(); it != m_byInterface.cend(); ++it) {
        const HostInterface& interface = *interfaceNamed(m_host, it.key());
        m_findings << DoctorChecks::mtu(interface, it.value()) << DoctorChecks::rpFilter(interface)
                   << DoctorChecks::linkSpeed(interface, it.value());
        checkFirewall(interface);
        m_findings << DoctorChecks::gro(interface);
    }
    m_findings << DoctorChecks::socketBuffer(m_host, m_cameras) << DoctorChecks::receivers(m_host);
}

// Read once; each camera's stream on the interface, or any sender's where none is listed.
void CDoctorCommand::checkFirewall(const HostInterface& interface)
{
    static QString s_note;
    static const QByteArray s_ruleset = FirewallRules::read(&s_note);
    if (s_ruleset.isEmpty()) {
        if (!s_note.isEmpty())
            m_findings << Finding{QStringLiteral("firewall"), QStringLiteral("host"), s_note, QString(), false};
        s_note.clear();
        return;
    }
    FirewallRules::Stream stream;
    stream.strInterface = interface.strName;
    stream.nPortFirst = m_host.nLocalPortFirst;
    stream.nPortLast = m_host.nLocalPortLast;
    const QList<CameraFacts> cameras = m_byInterface.value(interface.strName);
    if (cameras.isEmpty())
        m_findings << FirewallRules::check(s_ruleset, stream);
    for (const CameraFacts& camera : cameras) {
        stream.strCamera = camera.strName;
        stream.nCameraAddress = camera.nAddress;
        m_findings << FirewallRules::check(s_ruleset, stream);
    }
}

int CDoctorCommand::report() const
{
    int nProblems = 0;
    for (const Finding& finding : m_findings)
        nProblems += finding.bProblem ? 1 : 0;
    for (const CameraFacts& camera : m_cameras)
        CConsole::line(cameraLine(camera, m_cameraInterface.value(camera.strName)));
    for (auto it = m_byInterface.cbegin(); it != m_byInterface.cend(); ++it)
        CConsole::line(interfaceLine(*interfaceNamed(m_host, it.key())));
    for (const Finding& finding : m_findings) {
        if (finding.bProblem)
            CConsole::line(QStringLiteral("%1: %2; fix: %3").arg(finding.strSubject, finding.strText, finding.strFix));
    }
    for (const Finding& finding : m_findings) {
        if (!finding.bProblem)
            CConsole::line(QStringLiteral("note: %1").arg(finding.strText));
    }
    CConsole::line(nProblems == 0 ? QStringLiteral("doctor: nothing wrong found")
                                  : QStringLiteral("doctor: %1 %2 found").arg(nProblems).arg(nProblems == 1 ? "problem" : "problems"));
    if (m_bJson)
        printDocument(nProblems == 0);
    return nProblems == 0 ? Exit_Success : Exit_Failure;
}

void CDoctorCommand::printDocument(bool bOk) const
{
    QJsonArray cameras;
    for (const CameraFacts& camera : m_cameras) {
        const auto known = [](double dValue) { return dValue > 0 ? QJsonValue(dValue) : QJsonValue(); };
        cameras.append(QJsonObject{{QStringLiteral("device"), camera.strName},
                                   {QStringLiteral("address"), camera.strAddress},
                                   {QStringLiteral("interface"), m_cameraInterface.contains(camera.strName)
                                        ? QJsonValue(m_cameraInterface.value(camera.strName)) : QJsonValue()},
                                   {QStringLiteral("packetBytes"), known(camera.nPacketBytes)},
                                   {QStringLiteral("payloadBytes"), known(static_cast<double>(camera.nPayloadBytes))},
                                   {QStringLiteral("framesPerSecond"), known(camera.dFrameRate)},
                                   {QStringLiteral("megabytesPerSecond"), known(camera.bandwidth() / 1e6)}});
    }
    QJsonArray interfaces;
    for (auto it = m_byInterface.cbegin(); it != m_byInterface.cend(); ++it) {
        const HostInterface& interface = *interfaceNamed(m_host, it.key());
        interfaces.append(QJsonObject{{QStringLiteral("name"), interface.strName},
                                      {QStringLiteral("address"), addressText(interface.nAddress)},
                                      {QStringLiteral("prefix"), interface.nPrefix},
                                      {QStringLiteral("mtu"), interface.nMtu},
                                      {QStringLiteral("speedMbps"), interface.nSpeedMbps > 0 ? QJsonValue(interface.nSpeedMbps) : QJsonValue()},
                                      {QStringLiteral("linkMbps"), interface.nLinkMbps > 0 ? QJsonValue(static_cast<double>(interface.nLinkMbps)) : QJsonValue()},
                                      {QStringLiteral("linkSpeedSource"), interface.nLinkMbps > 0 ? QJsonValue(interface.strLinkSource) : QJsonValue()},
                                      {QStringLiteral("rpFilter"), interface.nRpFilter},
                                      {QStringLiteral("gro"), interface.nGro >= 0 ? QJsonValue(interface.nGro == 1) : QJsonValue()}});
    }
    QJsonArray findings;
    QJsonArray notes;
    for (const Finding& finding : m_findings)
        (finding.bProblem ? findings : notes).append(findingJson(finding));
    CJsonReport::print(name(), QJsonObject{{QStringLiteral("ok"), bOk},
                                           {QStringLiteral("cameras"), cameras},
                                           {QStringLiteral("interfaces"), interfaces},
                                           {QStringLiteral("findings"), findings},
                                           {QStringLiteral("notes"), notes}});
}
