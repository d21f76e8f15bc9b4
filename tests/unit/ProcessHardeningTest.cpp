#include "platform/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include <gtest/gtest.h>

namespace {

// Hardens a child process, so the test runner stays as it was, and reads back what it set.
// The core limit starts as high as it can go, as a user's shell may leave it.
TEST(ProcessHardeningTest, TheProcessIsNotDumpableAndMayWriteNoCoreFile) {
    int results[2];
    ASSERT_EQ(pipe(results), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit highest{};
        getrlimit(RLIMIT_CORE, &highest);
        highest.rlim_cur = highest.rlim_max;
        setrlimit(RLIMIT_CORE, &highest);
        std::ostringstream report;
        const long hardened = hardenProcess(report) && report.str().empty() ? 1 : 0;
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const long facts[4] = {hardened, static_cast<long>(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0)),
                               static_cast<long>(core.rlim_cur), static_cast<long>(core.rlim_max)};
        const bool written = write(results[1], facts, sizeof facts) == static_cast<ssize_t>(sizeof facts);
        _exit(written ? 0 : 1);
    }
    close(results[1]);
    long facts[4] = {-1, -1, -1, -1};
    const ssize_t got = read(results[0], facts, sizeof facts);
    close(results[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof facts));
    EXPECT_EQ(facts[0], 1) << "a step was refused or reported";
    EXPECT_EQ(facts[1], 0) << "still dumpable";
    EXPECT_EQ(facts[2], 0) << "core limit (soft)";
    EXPECT_EQ(facts[3], 0) << "core limit (hard)";
}

}  // namespace
