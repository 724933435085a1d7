// SPDX-License-Identifier: LGPL-2.1-or-later
// Tests of CViewPanel: the window's layout under a growing status text, its title, its keys and its setting boxes.
#include "icameraobject.h"
#include "view/elidedlabel.h"
#include "view/frameview.h"
#include "view/viewpanel.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QSpinBox>

#include <gtest/gtest.h>

#include <vector>

namespace {

// What the hooks were handed, in order.
class RecordingPanel : public CViewPanel {
public:
    using CViewPanel::CViewPanel;

    std::vector<int32_t> exposures;
    std::vector<int32_t> gains;
    int nSnaps = 0;

protected:
    void onSnap() override { ++nSnaps; }
    bool onExposure(int32_t nUs) override { exposures.push_back(nUs); return nUs <= 30000; }
    bool onGain(int32_t nValue) override { gains.push_back(nValue); return nValue <= 10; }
};

// A status text as long as the view's gets with counters, a receive path and a note.
QString longStatus()
{
    return QStringLiteral("frames 123456  |  frame number 123456  |  25.0 fps  |  6.6 MB/s  |  0 lost  |  123456 shown  |  "
                          "saved vxcam-view-Aravis-Fake-VXVIEW1-123456.png  |  library: 123456 completed, 0 incomplete, "
                          "0 lost  |  packet socket, socket buffer 65536 bytes");
}

// Lets the layouts answer a change before the geometry is read.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

struct SizeCase {
    int nWidth;
    int nHeight;
};

void PrintTo(const SizeCase& sizeCase, std::ostream* pStream)
{
    *pStream << sizeCase.nWidth << "x" << sizeCase.nHeight;
}

class ViewPanelLayoutTest : public ::testing::TestWithParam<SizeCase> {
protected:
    void SetUp() override
    {
        m_panel.resize(GetParam().nWidth, GetParam().nHeight);
        m_panel.show();
        m_panel.setStatusText(QStringLiteral("frames 0"));
        settle();
    }

    RecordingPanel m_panel {TriggerMode_Software};
};

// Catches a status line that wraps into more lines, or one that grows as its text grows.
TEST_P(ViewPanelLayoutTest, StatusBarIsOneLineHighWhateverItsText)
{
    const int nLine = m_panel.statusLine()->fontMetrics().height();
    EXPECT_EQ(m_panel.statusLine()->height(), nLine);
    m_panel.setStatusText(longStatus());
    settle();
    EXPECT_EQ(m_panel.statusLine()->height(), nLine);
    EXPECT_EQ(m_panel.statusText(), longStatus()) << "the text itself is cut";
    EXPECT_EQ(m_panel.statusLine()->toolTip(), longStatus()) << "the whole text is not in the tooltip";
}

// Catches a picture that shrinks or jumps when the status text grows, and a window that the
// text widens.
TEST_P(ViewPanelLayoutTest, PictureKeepsItsPlaceWhenTheStatusTextGrows)
{
    const QRect before = m_panel.frameView()->geometry();
    m_panel.setStatusText(longStatus());
    settle();
    EXPECT_EQ(m_panel.frameView()->geometry(), before);
    EXPECT_EQ(m_panel.size(), QSize(GetParam().nWidth, GetParam().nHeight));
}

// Catches controls or a status bar that take the room of the picture (at 420x300 the old
// layout left it about half the height).
TEST_P(ViewPanelLayoutTest, PictureTakesMostOfTheWindow)
{
    m_panel.setStatusText(longStatus());
    settle();
    EXPECT_GE(m_panel.frameView()->height() * 4, m_panel.height() * 3) << m_panel.frameView()->height();
    EXPECT_EQ(m_panel.frameView()->width(), m_panel.width());
}

INSTANTIATE_TEST_SUITE_P(Sizes, ViewPanelLayoutTest, ::testing::Values(SizeCase{800, 660}, SizeCase{420, 300}),
    [](const ::testing::TestParamInfo<SizeCase>& testInfo) {
        return std::to_string(testInfo.param.nWidth) + "x" + std::to_string(testInfo.param.nHeight);
    });

// Catches a title without the device or the mode.
TEST(ViewPanelTest, TitleNamesTheDeviceAndTheMode)
{
    CViewPanel panel(TriggerMode_FreeRun);
    panel.setTitle(QStringLiteral("Aravis-Fake-VXVIEW1"), QStringLiteral("mode 2, free-running"));
    EXPECT_TRUE(panel.windowTitle().contains(QStringLiteral("Aravis-Fake-VXVIEW1"))) << panel.windowTitle().toStdString();
    EXPECT_TRUE(panel.windowTitle().contains(QStringLiteral("mode 2, free-running"))) << panel.windowTitle().toStdString();
}

struct KeyCase {
    const char* name;
    Qt::Key nKey;
    Qt::KeyboardModifiers modifiers;
};

void PrintTo(const KeyCase& keyCase, std::ostream* pStream)
{
    *pStream << keyCase.name;
}

class ViewPanelKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Catches a key that does not end the view, and one that a focused box swallows.
TEST_P(ViewPanelKeyTest, ClosesTheWindow)
{
    CViewPanel panel(TriggerMode_FreeRun);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QTest::keyClick(&panel, GetParam().nKey, GetParam().modifiers);
    EXPECT_FALSE(panel.isVisible());
    panel.show();
    panel.exposureBox()->setFocus();
    QTest::keyClick(panel.exposureBox(), GetParam().nKey, GetParam().modifiers);
    EXPECT_FALSE(panel.isVisible()) << "not from the exposure box";
}

INSTANTIATE_TEST_SUITE_P(Keys, ViewPanelKeyTest,
    ::testing::Values(KeyCase{"Escape", Qt::Key_Escape, Qt::NoModifier}, KeyCase{"CtrlQ", Qt::Key_Q, Qt::ControlModifier}),
    [](const ::testing::TestParamInfo<KeyCase>& testInfo) { return std::string(testInfo.param.name); });

// Catches a Space key that snaps outside mode 1, or does not snap in it.
TEST(ViewPanelTest, SpaceSnapsInSoftwareTriggeredModeOnly)
{
    for (const int32_t nMode : {TriggerMode_Software, TriggerMode_FreeRun}) {
        RecordingPanel panel(nMode);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
        QTest::keyClick(&panel, Qt::Key_Space);
        EXPECT_EQ(panel.nSnaps, nMode == TriggerMode_Software ? 1 : 0) << "mode " << nMode;
        EXPECT_EQ(panel.snapButton()->isVisible(), nMode == TriggerMode_Software) << "mode " << nMode;
    }
}

// Catches a typed value that does not reach the camera, an "auto" left ticked beside a
// typed value, a value sent digit by digit, a box that keeps the keys (Space) after Enter,
// and "auto" that does not hand 0 over.
TEST(ViewPanelTest, TypedExposureGoesOverOnceAndAutoHandsOverZero)
{
    RecordingPanel panel(TriggerMode_Software);
    panel.showSettings(0, 0);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QSpinBox& box = *panel.exposureBox();
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("2500"));
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(panel.exposures, std::vector<int32_t>{2500});
    EXPECT_FALSE(panel.exposureAuto()->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(panel.nSnaps, 1) << "the box kept the keys after Enter";
    panel.exposureAuto()->click();
    EXPECT_EQ(panel.exposures, (std::vector<int32_t>{2500, 0}));
    panel.gainAuto()->click();
    EXPECT_EQ(panel.gains, std::vector<int32_t>{panel.gainBox()->value()});
    EXPECT_TRUE(panel.exposures.size() == 2) << "gain reached the exposure";
}

// Types digits and Enter into a box, as a person does.
void typeInto(QSpinBox& box, const QString& digits)
{
    box.setFocus();
    box.selectAll();
    QTest::keyClicks(&box, digits);
    QTest::keyClick(&box, Qt::Key_Return);
}

// Catches a value outside the camera's range clamped by the box into another one (the hook
// must see what was typed, and a refusal must leave the box and "auto" as they were), the
// value the box already shows sending nothing and leaving "auto" on, and a box that reaches
// 0, which the module takes for the automatic control.
TEST(ViewPanelTest, TypedValuesGoToTheHookAsTypedAndARefusalLeavesTheBoxAsItWas)
{
    RecordingPanel panel(TriggerMode_FreeRun); // takes exposures up to 30000, gains up to 10
    panel.showSettings(0, 0);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const int nShown = panel.exposureBox()->value();
    typeInto(*panel.exposureBox(), QStringLiteral("20000000"));
    EXPECT_EQ(panel.exposures, std::vector<int32_t>{20000000});
    EXPECT_EQ(panel.exposureBox()->value(), nShown);
    EXPECT_TRUE(panel.exposureAuto()->isChecked());
    typeInto(*panel.gainBox(), QString::number(panel.gainBox()->value()));
    EXPECT_EQ(panel.gains, std::vector<int32_t>{panel.gainBox()->value()});
    EXPECT_FALSE(panel.gainAuto()->isChecked());
    EXPECT_EQ(panel.gainBox()->minimum(), 1);
}

// Catches read-back values that overwrite what a person is typing, tick or untick "auto",
// or call a hook.
TEST(ViewPanelTest, ReadBackValuesShowWithoutSendingAnything)
{
    RecordingPanel panel(TriggerMode_FreeRun);
    panel.showSettings(0, 3);
    panel.showValues(8123, 4);
    EXPECT_EQ(panel.exposureBox()->value(), 8123);
    EXPECT_TRUE(panel.exposureAuto()->isChecked());
    EXPECT_EQ(panel.gainBox()->value(), 4);
    EXPECT_FALSE(panel.gainAuto()->isChecked());
    EXPECT_TRUE(panel.exposures.empty() && panel.gains.empty()) << "showing is not changing";
}

// Catches a lost device whose controls still take values.
TEST(ViewPanelTest, ALostDeviceTurnsTheCamerasControlsOff)
{
    RecordingPanel panel(TriggerMode_Software);
    panel.showLost(QStringLiteral("device lost"));
    for (QWidget* pControl : std::initializer_list<QWidget*>{panel.snapButton(), panel.exposureBox(), panel.exposureAuto(),
                                                             panel.gainBox(), panel.gainAuto()})
        EXPECT_FALSE(pControl->isEnabled()) << pControl->metaObject()->className();
    EXPECT_TRUE(panel.saveButton()->isEnabled()) << "the last frame can still be saved";
}

// Catches a device back from a loss whose picture stays marked, or whose controls stay off.
TEST(ViewPanelTest, ADeviceStreamingAgainTurnsTheControlsBackOn)
{
    RecordingPanel panel(TriggerMode_Software);
    panel.showLost(QStringLiteral("device lost"));
    panel.showLive();
    for (QWidget* pControl : std::initializer_list<QWidget*>{panel.snapButton(), panel.exposureBox(), panel.exposureAuto(),
                                                             panel.gainBox(), panel.gainAuto()})
        EXPECT_TRUE(pControl->isEnabled()) << pControl->metaObject()->className();
    EXPECT_TRUE(panel.frameView()->mark().isEmpty());
}

// Catches settings the window shows otherwise than the camera was opened with.
TEST(ViewPanelTest, ShowsTheSettingsTheCameraWasOpenedWith)
{
    RecordingPanel panel(TriggerMode_FreeRun);
    panel.showSettings(2500, 0);
    EXPECT_FALSE(panel.exposureAuto()->isChecked());
    EXPECT_EQ(panel.exposureBox()->value(), 2500);
    EXPECT_TRUE(panel.gainAuto()->isChecked());
    EXPECT_TRUE(panel.exposures.empty() && panel.gains.empty()) << "showing is not changing";
}

} // namespace

// Widgets need an application; without a display they draw off screen.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
