// SPDX-License-Identifier: LGPL-2.1-or-later
// SkipsFailUnderCi: under CI=true a test that skips is reported as failed, and a suite that cannot set itself up fails.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// A CI run is one whose environment has CI set to anything but empty, "0" or "false", as
// CI services set it.
inline bool RunningUnderCi()
{
    const char* szCi = std::getenv("CI");
    return szCi != nullptr && *szCi != '\0' && std::strcmp(szCi, "0") != 0 && std::strcmp(szCi, "false") != 0;
}

// Tests on simulated cameras skip on a developer's machine that cannot give them their
// cameras; in CI that same skip would turn a run that tested nothing green. The failure is
// added once the test has ended, as GoogleTest allows from OnTestEnd, and carries the
// reason of the skip.
class SkipsFailUnderCi : public ::testing::EmptyTestEventListener {
public:
    // Appended to the test's listeners when running under CI; otherwise skips stay skips.
    static void installUnderCi()
    {
        if (RunningUnderCi())
            ::testing::UnitTest::GetInstance()->listeners().Append(new SkipsFailUnderCi);
    }

    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.skipped())
            m_strReason = result.message();
    }

    void OnTestEnd(const ::testing::TestInfo& info) override
    {
        if (info.result()->Skipped())
            ADD_FAILURE() << "skipped under CI=true, which must run it: " << m_strReason;
        m_strReason.clear();
    }

private:
    std::string m_strReason;
};
