// Runs a function on a new native thread, which starts without a ThreadState.
#pragma once

#include <thread>
#include <utility>

template <class F>
void OnNewThread(F&& f)
{
    std::thread t(std::forward<F>(f));
    t.join();
}
