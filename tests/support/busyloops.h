// Busy loops on threads of the test's own, as on a machine whose cores other work keeps
// busy: they run while the object lives, and end by themselves after `limit` at the
// latest, so a test that stops early never leaves them spinning. Made and destroyed on
// one thread.
#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

class BusyLoops
{
public:
    explicit BusyLoops(int count = QThread::idealThreadCount(),
                       std::chrono::seconds limit = std::chrono::seconds(120))
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (int i = 0; i < count; ++i)
            m_loops.emplace_back([this, end] {
                unsigned spins = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    for (int n = 0; n < 100000; ++n) {
                        spins = spins * 31 + 7;
                        asm volatile("" : "+r"(spins));   // kept a loop by the compiler
                    }
                    if (std::chrono::steady_clock::now() >= end)
                        break;
                }
                m_sink = spins;
            });
    }
    ~BusyLoops()
    {
        m_stop = true;
        for (std::thread& t : m_loops)
            t.join();
    }
    BusyLoops(const BusyLoops&) = delete;
    BusyLoops& operator=(const BusyLoops&) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<unsigned> m_sink{0};
    std::vector<std::thread> m_loops;
};
