// Window messages against plain C++ peers, in one run:
// - PostMessageW then PeekMessageW (removing it) on one thread, against a
//   std::deque under a mutex (push at the back, pop at the front);
// - SendMessageW to a window of another thread that waits for sends on its
//   queue, against a request/response between two threads over one mutex
//   and condition variable.
// Ratios (emulation / peer) follow the table.

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "Application/COskelApplication.h"
#include "BenchRatios.h"
#include "TovrashWindows.h"
#include "User Interface/CMessageQueue.h"

namespace {

LRESULT CALLBACK CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_USER) return static_cast<LRESULT>(wParam) + 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterOnce() {
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &CountingProc;
        wc.lpszClassName = u"BenchWindow";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
}

// Runs `work` on a thread of its own while the main thread keeps its loop
// going (window creation hops to it).
template <typename Work>
void OffMain(Work work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    while (!done.load()) COskelApplication::RunEventLoopUntilTimeout(0.001);
    worker.join();
}

void PostPeekRoundTrip(benchmark::State& state) {
    OffMain([&] {
        RegisterOnce();
        HWND window = CreateWindowExW(0, u"BenchWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
        long wrong = 0;
        WPARAM next = 0;
        for (auto _ : state) {
            PostMessageW(window, WM_USER, next, 0);
            if (!PeekMessageW(&message, window, 0, 0, PM_REMOVE) || message.wParam != next) ++wrong;
            ++next;
        }
        state.counters["wrong"] = static_cast<double>(wrong);
        DestroyWindow(window);
    });
}

void DequeUnderMutex(benchmark::State& state) {
    std::mutex lock;
    std::deque<MSG> queue;
    long wrong = 0;
    WPARAM next = 0;
    for (auto _ : state) {
        MSG message{};
        message.message = WM_USER;
        message.wParam = next;
        {
            std::lock_guard guard(lock);
            queue.push_back(message);
        }
        MSG out;
        {
            std::lock_guard guard(lock);
            out = queue.front();
            queue.pop_front();
        }
        if (out.wParam != next) ++wrong;
        ++next;
        benchmark::DoNotOptimize(out);
    }
    state.counters["wrong"] = static_cast<double>(wrong);
}

void CrossThreadSend(benchmark::State& state) {
    std::atomic<HWND> window{nullptr};
    std::atomic<bool> stop{false};
    std::thread owner([&] {
        RegisterOnce();
        HWND made = CreateWindowExW(0, u"BenchWindow", nullptr, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        Tovrash::CMessageQueue* queue = nullptr;
        Tovrash::CEventManager::GetQueue(queue, 0);
        window = made;
        while (!stop.load()) {
            queue->WaitForSends([&] { return stop.load(); }, std::chrono::milliseconds(20));
            queue->ProcessSends();
        }
        DestroyWindow(made);
    });
    while (!window.load()) COskelApplication::RunEventLoopUntilTimeout(0.001);
    OffMain([&] {
        long wrong = 0;
        WPARAM next = 0;
        for (auto _ : state) {
            if (SendMessageW(window.load(), WM_USER, next, 0) != static_cast<LRESULT>(next + 1)) ++wrong;
            ++next;
        }
        state.counters["wrong"] = static_cast<double>(wrong);
    });
    stop = true;
    while (owner.joinable()) {
        COskelApplication::RunEventLoopUntilTimeout(0.001);
        if (!IsWindow(window.load())) owner.join();
    }
}

void ConditionVariableRequestResponse(benchmark::State& state) {
    std::mutex lock;
    std::condition_variable changed;
    bool requested = false, answered = false, stop = false;
    WPARAM request = 0;
    LRESULT answer = 0;
    std::thread owner([&] {
        std::unique_lock guard(lock);
        for (;;) {
            changed.wait(guard, [&] { return requested || stop; });
            if (stop) return;
            requested = false;
            answer = static_cast<LRESULT>(request) + 1;
            answered = true;
            changed.notify_all();
        }
    });
    long wrong = 0;
    WPARAM next = 0;
    for (auto _ : state) {
        std::unique_lock guard(lock);
        request = next;
        requested = true;
        changed.notify_all();
        changed.wait(guard, [&] { return answered; });
        answered = false;
        if (answer != static_cast<LRESULT>(next + 1)) ++wrong;
        ++next;
    }
    {
        std::lock_guard guard(lock);
        stop = true;
    }
    changed.notify_all();
    owner.join();
    state.counters["wrong"] = static_cast<double>(wrong);
}

BENCHMARK(PostPeekRoundTrip)->UseRealTime();
BENCHMARK(DequeUnderMutex)->UseRealTime();
BENCHMARK(CrossThreadSend)->UseRealTime();
BENCHMARK(ConditionVariableRequestResponse)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunWithRatios(argc, argv, [](const bench::TimeTable& times) {
        const double post = times["PostPeekRoundTrip/real_time"];
        const double deque = times["DequeUnderMutex/real_time"];
        const double send = times["CrossThreadSend/real_time"];
        const double peer = times["ConditionVariableRequestResponse/real_time"];
        if (post > 0 && deque > 0) std::printf("  PostMessageW+PeekMessageW / deque under mutex: %.2f\n", post / deque);
        if (send > 0 && peer > 0) std::printf("  cross-thread SendMessageW / condition variable: %.2f\n", send / peer);
    });
}
