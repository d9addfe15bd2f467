/*
 * Isolates the process before the socket library or a test can start a thread.
 */
#include "platform/Socket.h"
#include "support/Isolation.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    IsolateProcess();
    SocketLibraryStart();
    testing::InitGoogleMock(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SocketLibraryStop();
    return result;
}
