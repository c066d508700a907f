// The one reading of the scheduler's state file, shared by the monitor and the backup daemon.

#include "common/scheduler/SchedulerStateFile.h"

#include "support/SandboxFixture.h"

#include <gtest/gtest.h>

namespace {

using Request = SchedulerStateFile::Request;

class SchedulerStateFileTest : public SandboxFixture
{};

TEST_F(SchedulerStateFileTest, OnlyTwoThreeAndFiveAskAnything)
{
    const QString file = root() + "/SchedulerState";
    struct Case
    {
        const char *content;
        Request request;
    };
    // Surrounding whitespace is ignored (" 2\n" gives Immediate), but only a lone 2, 3 or 5 asks
    // anything; other digits, "22", words, empty content, two numbers, non-number bytes and a
    // missing file all give None.
    const Case cases[] = {
        {"0", Request::None},    {"2", Request::Immediate}, {" 2\n", Request::Immediate}, {"3", Request::Stop},
        {"5", Request::CutOff},  {"1", Request::None},      {"4", Request::None},         {"22", Request::None},
        {"stop", Request::None}, {"", Request::None},       {"2 3", Request::None},       {"\xff\xfe", Request::None},
    };
    for (const Case &c : cases) {
        writeText(file, c.content);
        EXPECT_EQ(SchedulerStateFile::request(file), c.request) << '"' << c.content << '"';
    }
    EXPECT_EQ(SchedulerStateFile::request(root() + "/none"), Request::None) << "a missing file";
}

}  // namespace
