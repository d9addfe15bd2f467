/*
 * Asks the thread library for the calling thread's stack attributes, and returns 0 when it gives
 * none.
 */
#include "support/ThreadStack.h"

#include <pthread.h>

std::size_t CurrentThreadStackBytes()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    void* low = nullptr;
    std::size_t size = 0;
    pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    return size;
}
