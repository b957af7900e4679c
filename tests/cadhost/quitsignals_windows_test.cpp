// Windows: Ctrl+C on the host's console ends its event loop, as SIGTERM
// does on Linux (the control handler runs on a thread the system starts).

#include "app/quitsignals.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <windows.h>

TEST(QuitOnConsoleControl, CtrlCEndsTheEventLoop)
{
    // A console of the test's own: the event goes to every process on it.
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    cadhost::QuitOnSignals quit;
    ASSERT_TRUE(quit.isValid());
    QTimer::singleShot(0, [] { ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)); });
    // Should the quit never come, the loop is ended with another code.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    FreeConsole();
}
