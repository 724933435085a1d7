// StreamSettings: how one device's stream is set up, chosen once when the device opens.
#include "streamsettings.h"

#include "logging.h"
#include "socketbuffer.h"

namespace {

// Holds about sixty 512 x 512 Mono8 frames, some 60 ms at the fake camera's top rate on
// loopback and over 100 ms of a saturated gigabit link: a stream thread the scheduler keeps
// off the processor that long still loses nothing. 4 MB (about 16 ms there) was lossless
// on an idle machine but not on a loaded two-core one.
constexpr int kSocketBufferBytes = 16 * 1024 * 1024;
// What Aravis itself is asked for when the socket could not be sized up front; the kernel
// caps it at net.core.rmem_max.
constexpr int kAravisSocketBufferBytes = 4 * 1024 * 1024;

// The GigE Vision bootstrap register of the control protocol's capabilities, and its bit
// that says the device answers packet resend requests.
constexpr guint64 kGvcpCapabilityRegister = 0x0934;
constexpr guint32 kGvcpCapabilityPacketResend = 1u << 2;

bool isLoopback(ArvCamera* pCamera)
{
    GSocketAddress* pAddress = arv_gv_device_get_device_address(ARV_GV_DEVICE(arv_camera_get_device(pCamera)));
    if (pAddress == nullptr || !G_IS_INET_SOCKET_ADDRESS(pAddress))
        return false;
    return g_inet_address_get_is_loopback(g_inet_socket_address_get_address(G_INET_SOCKET_ADDRESS(pAddress)));
}

bool answersResend(ArvCamera* pCamera)
{
    guint32 nCapabilities = 0;
    GError* error = nullptr;
    arv_device_read_register(arv_camera_get_device(pCamera), kGvcpCapabilityRegister, &nCapabilities, &error);
    if (failed(error, "reading the control protocol capabilities"))
        return false;
    return (nCapabilities & kGvcpCapabilityPacketResend) != 0;
}

}

StreamSettings StreamSettings::choose(ArvCamera* pCamera)
{
    StreamSettings settings;
    settings.bLoopback = isLoopback(pCamera);
    settings.bResend = answersResend(pCamera);
    return settings;
}

void StreamSettings::applyToDevice(ArvCamera* pCamera) const
{
    GError* error = nullptr;
    if (bLoopback) {
        // The packet socket sees no loopback traffic, and loopback carries any packet size,
        // so the largest the camera offers means the fewest packets per frame.
        arv_camera_gv_set_stream_options(pCamera, ARV_GV_STREAM_OPTION_PACKET_SOCKET_DISABLED);
        gint64 nMin = 0;
        gint64 nMax = 0;
        arv_device_get_integer_feature_bounds(arv_camera_get_device(pCamera), "GevSCPSPacketSize", &nMin, &nMax, &error);
        if (failed(error, "reading the packet size bounds"))
            return;
        arv_camera_gv_set_packet_size(pCamera, static_cast<gint>(nMax), &error);
        failed(error, "setting the packet size");
        qCDebug(lcGrabber, "loopback device: packet socket off, packet size %lld", static_cast<long long>(nMax));
        return;
    }
    const guint nPacketSize = arv_camera_gv_auto_packet_size(pCamera, &error);
    failed(error, "negotiating the packet size");
    qCDebug(lcGrabber, "packet size %u", nPacketSize);
}

void StreamSettings::applyToStream(ArvStream* pStream) const
{
    const int nGranted = sizeStreamSocket(ARV_GV_STREAM(pStream), kSocketBufferBytes);
    // A fixed size of 0 tells Aravis to leave the socket alone; any other size it sets itself
    // with the plain option at the first frame, which would cap ours at net.core.rmem_max.
    g_object_set(pStream,
                 "socket-buffer", ARV_GV_STREAM_SOCKET_BUFFER_FIXED,
                 "socket-buffer-size", nGranted > 0 ? 0 : kAravisSocketBufferBytes,
                 "packet-resend", bResend ? ARV_GV_STREAM_PACKET_RESEND_ALWAYS : ARV_GV_STREAM_PACKET_RESEND_NEVER,
                 nullptr);
    qCDebug(lcGrabber, "stream socket buffer %d bytes, packet resend %s", nGranted, bResend ? "on" : "off");
}
