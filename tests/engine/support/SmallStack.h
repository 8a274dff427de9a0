#pragma once

// Runs work on a thread with a small stack, as an audio thread may have, so
// that unbounded recursion crashes the test at once instead of passing
// unnoticed on the main thread's large stack.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <pthread.h>

inline void RunOnSmallStack(const std::function<void()>& work, size_t stackBytes = 512 * 1024)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    void* (*entry)(void*) = [](void* argument) -> void*
    {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(
        pthread_create(&thread, &attributes, entry, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}
