// The one worker that handles presence changes: order, idle wait, and what happens to jobs
// still queued when it ends.
#include "device/ApplyChanges.h"
#include "device/SerialWorker.h"

#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace tavrix::device {
namespace {

TEST(SerialWorker, RunsJobsFromManyThreadsOneAtATimeInQueueOrder) {
    SerialWorker worker;
    std::vector<int> ran;
    std::mutex order; // jobs queued under it, so the queue order is known
    int running = 0;
    int overlaps = 0;
    std::vector<std::thread> posters;
    std::vector<int> queued;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // Covers both the push_back and the post. With a gap between them, two threads
                // could note their jobs in one order and queue them in the other.
                std::lock_guard lock(order);
                // Unique, since i stays below 100: thread 3 with i = 7 gives 307.
                const int id = t * 100 + i;
                queued.push_back(id);
                worker.post([&, id] {
                    // These counters and `ran` have no lock of their own; they rely on the jobs
                    // running one after another. A second job running at the same time would be
                    // seen here as a count of 2.
                    if (++running != 1) ++overlaps;
                    EXPECT_TRUE(worker.onWorkerThread());
                    ran.push_back(id);
                    --running;
                });
            }
        });
    // All posters must be done before waitIdle, or a job could still be queued after the worker
    // was found idle.
    for (auto& p : posters) p.join();
    worker.waitIdle();
    EXPECT_EQ(ran, queued);
    EXPECT_EQ(overlaps, 0);
    EXPECT_FALSE(worker.onWorkerThread());
}

TEST(SerialWorker, FinishesWhatIsQueuedBeforeItEnds) {
    std::vector<int> ran;
    {
        // The inner scope ends the worker, whose destructor has to run the remaining jobs. `ran`
        // is declared outside because those jobs still write to it.
        SerialWorker worker;
        for (int i = 0; i < 20; ++i) worker.post([&ran, i] { ran.push_back(i); });
    }
    // Stops the test here if jobs are lost, as the loop below indexes all 20 entries.
    ASSERT_EQ(ran.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

// Apply's steps with a change set whose answers the test chooses.
class FakeChanges : public ChangeSet {
public:
    bool isPending = false;
    bool sendWorks = true;
    std::vector<std::string> calls;
    bool pending() const override { return isPending; }
    bool saveAndSend() override {
        // Noted before the answer is given, so a failed send appears in the list too.
        calls.push_back("send");
        return sendWorks;
    }
    void markApplied() override { calls.push_back("applied"); }
};

class RecordingListener : public ApplyListener {
public:
    std::vector<std::string> calls;
    void busyStarted() override { calls.push_back("on"); }
    void busyStopped() override { calls.push_back("off"); }
    void applyFinished(ApplyResult result) override {
        calls.push_back("result " + std::to_string(static_cast<int>(result)));
    }
};

TEST(ApplyChanges, StepsForEachState) {
    // A failed send is not followed by markApplied, so the changes stay pending for another try.
    const struct {
        bool pending;
        bool sendWorks;
        ApplyResult result;
        std::vector<std::string> changeCalls;
    } cases[] = {
        {false, true, ApplyResult::NothingPending, {}},
        {true, true, ApplyResult::Applied, {"send", "applied"}},
        {true, false, ApplyResult::Failed, {"send"}},
    };
    for (const auto& c : cases) {
        FakeChanges changes;
        changes.isPending = c.pending;
        changes.sendWorks = c.sendWorks;
        RecordingListener listener;
        EXPECT_EQ(applyChanges(changes, &listener), c.result);
        EXPECT_EQ(changes.calls, c.changeCalls);
        // Busy is switched on and off even when nothing is pending, and the result is reported
        // only after it is off.
        EXPECT_EQ(listener.calls,
                  (std::vector<std::string>{"on", "off",
                                            "result " + std::to_string(static_cast<int>(c.result))}));
        // Without a listener Apply still runs.
        FakeChanges quiet;
        quiet.isPending = c.pending;
        quiet.sendWorks = c.sendWorks;
        EXPECT_EQ(applyChanges(quiet, nullptr), c.result);
    }
}

} // namespace
} // namespace tavrix::device
