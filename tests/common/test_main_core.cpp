#include <QCoreApplication>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // File permissions do not bind root: those cases run in a test of their
    // own under an unprivileged user (tests/common/as-other-user).
#ifndef _WIN32 // Windows has no root; Wine runs as whoever started it
    if (geteuid() == 0 && ::testing::GTEST_FLAG(filter) == "*")
        ::testing::GTEST_FLAG(filter) = "-*AsUnprivilegedUser";
#endif
    return RUN_ALL_TESTS();
}
