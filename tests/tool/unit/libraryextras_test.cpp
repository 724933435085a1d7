// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of CLibraryExtras: which extras the grabber library beside a module offers, and the answers without them.
#include "libraryextras.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

constexpr const char* LibraryName = "libtisgrabber_x64.so";

enum Beside {
    Beside_Nothing,      // no grabber library next to the module
    Beside_OtherLibrary, // a shared library of that name without any of the extras
    Beside_OurLibrary,   // the grabber library of this build
};

struct ExtrasCase {
    const char* name;
    Beside nBeside;
    bool bOffered; // device info, property ranges and link speeds
};

void PrintTo(const ExtrasCase& extrasCase, std::ostream* pStream)
{
    *pStream << extrasCase.name;
}

// A library every Qt process has loaded: Qt Core's own file.
QString qtCorePath()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&qVersion), &info) == 0 || info.dli_fname == nullptr)
        return QString();
    return QString::fromLocal8Bit(info.dli_fname);
}

class LibraryExtrasTest : public ::testing::TestWithParam<ExtrasCase> {
protected:
    // The path of a module in a folder holding what the case puts beside it.
    QString modulePath()
    {
        switch (GetParam().nBeside) {
        case Beside_Nothing:
            break;
        case Beside_OtherLibrary:
            EXPECT_TRUE(QFile::link(qtCorePath(), m_dir.filePath(LibraryName)));
            break;
        case Beside_OurLibrary:
#ifdef VXCAM_TEST_GRABBER_DIR
            return QDir(QStringLiteral(VXCAM_TEST_GRABBER_DIR)).filePath(QStringLiteral("vxCam_120d.so"));
#endif
            break;
        }
        return m_dir.filePath(QStringLiteral("vxCam_120d.so"));
    }

    QTemporaryDir m_dir;
};

// Catches an extra resolved under a wrong name, or a missing library or call that is called
// anyway instead of answering "not offered".
TEST_P(LibraryExtrasTest, OffersExactlyWhatTheLibraryBesideTheModuleHas)
{
    ASSERT_TRUE(m_dir.isValid());
    const CLibraryExtras extras(modulePath());
    EXPECT_EQ(extras.offersDeviceInfo(), GetParam().bOffered);
    // No discovery ran in this process: the library's last list is empty.
    EXPECT_TRUE(extras.devices().isEmpty());

    CPropertyRanges::Ranges ranges;
    QString error;
    EXPECT_EQ(extras.propertyRanges(QStringLiteral("no-such-device"), &ranges, &error), GetParam().bOffered);
    EXPECT_EQ(error.isEmpty(), GetParam().bOffered) << error.toStdString();
    // A device no grabber holds has no ranges to tell.
    EXPECT_FALSE(ranges.exposure.bKnown);
    EXPECT_FALSE(ranges.gain.bKnown);

    CStreamCounters::Counters counters {};
    EXPECT_FALSE(extras.streamCounters(QStringLiteral("no-such-device"), &counters));
    TIS_StreamLink link {};
    EXPECT_FALSE(extras.streamLink(QStringLiteral("no-such-device"), &link));
    // The loopback is no link of a known speed, and offered or not the answer is "unknown".
    EXPECT_EQ(extras.offersLinkSpeed(), GetParam().bOffered);
    uint64_t nMegabits = 1;
    uint32_t nSource = 1;
    EXPECT_FALSE(extras.linkSpeed(QStringLiteral("lo"), &nMegabits, &nSource));
    EXPECT_EQ(nMegabits, 0u);
    EXPECT_EQ(nSource, 0u);
}

const ExtrasCase Cases[] = {
    {"NoLibrary", Beside_Nothing, false},
    {"LibraryWithoutTheExtras", Beside_OtherLibrary, false},
#ifdef VXCAM_TEST_GRABBER_DIR
    {"OurLibrary", Beside_OurLibrary, true},
#endif
};

INSTANTIATE_TEST_SUITE_P(Libraries, LibraryExtrasTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<ExtrasCase>& param) { return std::string(param.param.name); });

} // namespace
