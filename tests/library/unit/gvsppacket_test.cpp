// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of the GVSP header, leader and trailer parsing on datagrams written by hand.
#include "gvsppacket.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One datagram and the header it must yield; an empty expected means the parser has to refuse the
// datagram instead of returning a partly filled header.
struct HeaderCase {
    std::string strName;
    Bytes datagram;
    std::optional<GvspHeader> expected;
};

// Builds the expected header. Its size follows from bExtended alone, so a case cannot state a flag
// and a size that disagree.
GvspHeader header(uint16_t nStatus, bool bExtended, uint8_t nContent, uint64_t nBlockId, uint32_t nPacketId)
{
    GvspHeader result;
    result.nStatus = nStatus;
    result.bExtended = bExtended;
    result.nContentType = nContent;
    result.nBlockId = nBlockId;
    result.nPacketId = nPacketId;
    result.nHeaderBytes = bExtended ? kGvspExtendedHeaderBytes : kGvspStandardHeaderBytes;
    return result;
}

// Read back as status 0, block 0x1234, content type 3 and the 24-bit packet id 0xABCDEF, all
// big-endian. The digits differ so that swapped or shifted bytes change the result.
const Bytes kStandardPayload {0x00, 0x00, 0x12, 0x34, 0x03, 0xAB, 0xCD, 0xEF};
// The fifth byte, 0x82, holds two fields: the top bit marks the extended header and the low seven
// bits give content type 2. The block id then takes eight bytes and the packet id the last four,
// which makes 20 bytes.
const Bytes kExtendedTrailer {0x01, 0x00, 0x00, 0x00, 0x82, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                              0xFF, 0xFF, 0xFF, 0xFE};

// Takes its argument by value, so the shared constant stays whole for the other cases. The length
// must not exceed the current size, since resize would then pad with zeros instead of cutting.
Bytes cut(Bytes bytes, size_t nLength)
{
    bytes.resize(nLength);
    return bytes;
}

// Two bytes behind the header must change nothing in the result: the header size has to come from
// the extended flag, not from the datagram's length.
Bytes withData(Bytes bytes)
{
    bytes.insert(bytes.end(), {0xAA, 0xBB});
    return bytes;
}

class GvspHeaderParse : public ::testing::TestWithParam<HeaderCase> {};

// Catches a field read from the wrong byte or bit, a header kind taken from the wrong flag,
// and any read past a datagram cut short.
TEST_P(GvspHeaderParse, ReadsEachFieldOrRefusesShortDatagrams)
{
    const Bytes& datagram = GetParam().datagram;
    // A copy of exactly the datagram's size, so a read past it shows under AddressSanitizer.
    std::vector<uint8_t> exact(datagram);
    // The Empty case passes a null pointer with length 0, so the parser must check the length
    // before it reads.
    const std::optional<GvspHeader> parsed = parseGvspHeader(exact.empty() ? nullptr : exact.data(), exact.size());
    const std::optional<GvspHeader>& expected = GetParam().expected;
    // Has to be an ASSERT: going on after a mismatch would dereference an empty optional below.
    ASSERT_EQ(parsed.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(parsed->nStatus, expected->nStatus);
    EXPECT_EQ(parsed->bExtended, expected->bExtended);
    EXPECT_EQ(parsed->nContentType, expected->nContentType);
    EXPECT_EQ(parsed->nBlockId, expected->nBlockId);
    EXPECT_EQ(parsed->nPacketId, expected->nPacketId);
    EXPECT_EQ(parsed->nHeaderBytes, expected->nHeaderBytes);
    // The error flag is bit 15 of the status: 0x800C is an error, 0x0100 is not.
    EXPECT_EQ(parsed->isError(), (expected->nStatus & 0x8000) != 0);
}

// The cut cases sit at the edges: 7 bytes is one short of a standard header and 19 one short of an
// extended one. Eight bytes of an extended datagram would satisfy the standard size, yet must be
// refused because the flag asks for 20. Content type 0x7F is the largest that leaves the extended
// bit clear.
INSTANTIATE_TEST_SUITE_P(
    Cases, GvspHeaderParse,
    ::testing::Values(HeaderCase {"StandardPayload", kStandardPayload, header(0, false, 3, 0x1234, 0xABCDEF)},
                      HeaderCase {"StandardWithData", withData(kStandardPayload), header(0, false, 3, 0x1234, 0xABCDEF)},
                      HeaderCase {"StandardLeaderOfBlock65535", {0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x00}, header(0, false, 1, 65535, 0)},
                      HeaderCase {"ErrorStatus", {0x80, 0x0C, 0x00, 0x07, 0x03, 0x00, 0x00, 0x05}, header(0x800C, false, 3, 7, 5)},
                      HeaderCase {"ContentTypeSevenBits", {0x00, 0x00, 0x00, 0x01, 0x7F, 0x00, 0x00, 0x01}, header(0, false, 0x7F, 1, 1)},
                      HeaderCase {"StandardCutShort", cut(kStandardPayload, 7), std::nullopt},
                      HeaderCase {"Empty", {}, std::nullopt},
                      HeaderCase {"ExtendedTrailer", kExtendedTrailer, header(0x0100, true, 2, 0x0102030405060708u, 0xFFFFFFFEu)},
                      HeaderCase {"ExtendedWithData", withData(kExtendedTrailer), header(0x0100, true, 2, 0x0102030405060708u, 0xFFFFFFFEu)},
                      HeaderCase {"ExtendedCutToStandardSize", cut(kExtendedTrailer, 8), std::nullopt},
                      HeaderCase {"ExtendedCutShort", cut(kExtendedTrailer, 19), std::nullopt}),
    [](const ::testing::TestParamInfo<HeaderCase>& testInfo) { return testInfo.param.strName; });

// The data starts at the leader's own first byte, with no packet header before it. Expected is
// empty only where even the payload type cannot be read; shorter losses still give a leader with
// fewer claims.
struct LeaderCase {
    std::string strName;
    Bytes data;
    std::optional<GvspLeader> expected;
};

const Bytes kImageLeader {0x00, 0x00, 0x40, 0x01,                         // flags, image with chunks
                          0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, // timestamp
                          0x01, 0x08, 0x00, 0x01,                         // Mono8
                          0x00, 0x00, 0x02, 0x80,                         // 640
                          0x00, 0x00, 0x01, 0xE0,                         // 480
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The first word is the high half: words 1 and 2 give 0x0000000100000002, whereas swapped halves
// would give 0x0000000200000001.
constexpr uint64_t kTimestamp = 0x0000000100000002u;

// The geometry defaults to zero because a leader without complete geometry must report none of it,
// not the fields that happened to fit.
GvspLeader leader(uint32_t nType, uint64_t nTimestamp, bool bGeometry, uint32_t nFormat = 0, uint32_t nWidth = 0, uint32_t nHeight = 0)
{
    GvspLeader result;
    result.nPayloadType = nType;
    result.nTimestamp = nTimestamp;
    result.bGeometry = bGeometry;
    result.nPixelFormat = nFormat;
    result.nWidth = nWidth;
    result.nHeight = nHeight;
    return result;
}

class GvspLeaderParse : public ::testing::TestWithParam<LeaderCase> {};

// Catches geometry or timestamp read from the wrong offset, the chunk bit dropped or the flags' bit 15 kept,
// and geometry taken from bytes that are not there.
TEST_P(GvspLeaderParse, ReadsTheClaimsThatArePresent)
{
    // Sized exactly for the same reason as in the header test: in HeightCutShort the buffer ends
    // after 23 bytes, one before the height does.
    std::vector<uint8_t> exact(GetParam().data);
    const std::optional<GvspLeader> parsed = parseGvspLeader(exact.empty() ? nullptr : exact.data(), exact.size());
    const std::optional<GvspLeader>& expected = GetParam().expected;
    ASSERT_EQ(parsed.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(parsed->nPayloadType, expected->nPayloadType);
    EXPECT_EQ(parsed->nTimestamp, expected->nTimestamp);
    EXPECT_EQ(parsed->bGeometry, expected->bGeometry);
    EXPECT_EQ(parsed->nPixelFormat, expected->nPixelFormat);
    EXPECT_EQ(parsed->nWidth, expected->nWidth);
    EXPECT_EQ(parsed->nHeight, expected->nHeight);
}

// The height ends at byte 24, so 24 bytes give the full geometry and 23 give none, although format
// and width are still there. With 11 bytes the timestamp lacks its last byte and stays 0. Type
// 0x8001 becomes 0x0001, while 0x4001 keeps its chunk bit.
INSTANTIATE_TEST_SUITE_P(
    Cases, GvspLeaderParse,
    ::testing::Values(LeaderCase {"ImageWithChunks", kImageLeader, leader(0x4001, kTimestamp, true, 0x01080001, 640, 480)},
                      LeaderCase {"GeometryJustPresent", cut(kImageLeader, 24), leader(0x4001, kTimestamp, true, 0x01080001, 640, 480)},
                      LeaderCase {"HeightCutShort", cut(kImageLeader, 23), leader(0x4001, kTimestamp, false)},
                      LeaderCase {"TimestampCutShort", cut(kImageLeader, 11), leader(0x4001, 0, false)},
                      LeaderCase {"TypeCutShort", cut(kImageLeader, 3), std::nullopt},
                      LeaderCase {"HighBitOfTypeIgnored", {0x00, 0x00, 0x80, 0x01}, leader(0x0001, 0, false)}),
    [](const ::testing::TestParamInfo<LeaderCase>& testInfo) { return testInfo.param.strName; });

struct TrailerCase {
    std::string strName;
    Bytes data;
    std::optional<GvspTrailer> expected;
};

// An empty height means the trailer did not carry one, which is distinct from a height of 0.
GvspTrailer trailer(uint32_t nType, std::optional<uint32_t> nHeight)
{
    GvspTrailer result;
    result.nPayloadType = nType;
    result.nActualHeight = nHeight;
    return result;
}

class GvspTrailerParse : public ::testing::TestWithParam<TrailerCase> {};

// Catches the height read from the wrong word or from bytes that are not there.
TEST_P(GvspTrailerParse, ReadsTypeAndHeightWherePresent)
{
    std::vector<uint8_t> exact(GetParam().data);
    const std::optional<GvspTrailer> parsed = parseGvspTrailer(exact.empty() ? nullptr : exact.data(), exact.size());
    const std::optional<GvspTrailer>& expected = GetParam().expected;
    ASSERT_EQ(parsed.has_value(), expected.has_value());
    if (!expected)
        return;
    EXPECT_EQ(parsed->nPayloadType, expected->nPayloadType);
    // Compares the optionals themselves, so a missing height reported as 0 fails too.
    EXPECT_EQ(parsed->nActualHeight, expected->nActualHeight);
}

// The height is the third word, bytes 8 to 11: 0x0000012C is 300. The second case puts that same
// value in the second word and ends there, so a parser reading the wrong word would report 300
// instead of nothing. Eleven bytes cut the height but keep the type; three bytes lose the type and
// with it the whole trailer.
INSTANTIATE_TEST_SUITE_P(
    Cases, GvspTrailerParse,
    ::testing::Values(TrailerCase {"ImageWithHeight", {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x2C},
                                   trailer(1, 300)},
                      TrailerCase {"ReservedWordNotTakenForTheHeight", {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01, 0x2C},
                                   trailer(1, std::nullopt)},
                      TrailerCase {"HeightCutShort", {0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01},
                                   trailer(1, std::nullopt)},
                      TrailerCase {"TypeCutShort", {0x00, 0x00, 0x00}, std::nullopt}),
    [](const ::testing::TestParamInfo<TrailerCase>& testInfo) { return testInfo.param.strName; });

}
