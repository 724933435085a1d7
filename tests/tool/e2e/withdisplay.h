// SPDX-License-Identifier: LGPL-2.1-or-later
// WithDisplay: a fixture's X server of its own (Xvfb), one for the whole suite, for the tests that show vxcam's windows.
#pragma once

#include "virtualdisplay.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <gtest/gtest.h>

#include <memory>

// Started before the suite's first test and stopped after its last; a test whose SetUp finds
// no display fails (ASSERT_TRUE(isDisplayUp())) rather than skips.
template <typename Base>
class WithDisplay : public Base {
protected:
    static void SetUpTestSuite()
    {
        s_pDisplay = std::make_unique<CVirtualDisplay>();
        if (!s_pDisplay->start(&s_strDisplayProblem))
            s_pDisplay.reset();
    }

    static void TearDownTestSuite() { s_pDisplay.reset(); }

    static bool isDisplayUp() { return s_pDisplay != nullptr; }
    static std::string displayProblem() { return s_strDisplayProblem.toStdString(); }
    // What a view runs with on the display; noBusPath names no session bus.
    static QStringList viewEnvironment(const QString& noBusPath) { return s_pDisplay->viewEnvironment(noBusPath); }

private:
    static std::unique_ptr<CVirtualDisplay> s_pDisplay;
    static QString s_strDisplayProblem;
};

template <typename Base>
std::unique_ptr<CVirtualDisplay> WithDisplay<Base>::s_pDisplay;
template <typename Base>
QString WithDisplay<Base>::s_strDisplayProblem;
