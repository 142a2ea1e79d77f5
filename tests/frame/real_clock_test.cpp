// The real clock the frames of a live run are paced to: a frame is due when
// as much real time has passed, at the chosen speed, as the cockpit's clock
// has moved on; a stall longer than the limit is not caught up on (the
// frames would race to make up for it), a shorter one is.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "panelhost/core/session.h"

using panelhost::RealClock;
using std::chrono::milliseconds;

namespace {

const RealClock::Time t0 = RealClock::Time{} + std::chrono::hours(1);

// How far after the count's start a moment is due, in whole milliseconds.
long long due_ms(RealClock& clock, std::uint64_t span_ms, RealClock::Time now) {
    return std::chrono::duration_cast<milliseconds>(clock.due(span_ms, now) - t0).count();
}

}  // namespace

TEST(RealClock, AMomentIsDueAsMuchRealTimeLaterAsTheCockpitsClockMovedOnAtTheSpeed) {
    struct Case {
        double speed;
        std::uint64_t span_ms;
        long long due_ms;
    } cases[] = {
        {1.0, 1000, 1000},
        {2.0, 1000, 500},    // twice as fast: half the real time
        {0.5, 1000, 2000},
        {1.0, 55, 55},       // one frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << ", " << c.span_ms << " ms on");
        RealClock clock(c.speed);
        EXPECT_EQ(due_ms(clock, 0, t0), 0);   // the count starts with the first moment asked about
        EXPECT_EQ(due_ms(clock, c.span_ms, t0), c.due_ms);
        EXPECT_EQ(due_ms(clock, c.span_ms, t0 + milliseconds(10 * c.due_ms)), c.due_ms)
            << "without a limit every stall is caught up on";
    }
}

TEST(RealClock, AStallLongerThanTheLimitStartsTheCountAgainAShorterOneIsCaughtUpOn) {
    struct Case {
        const char* what;
        long long late_ms;        // how long after its time the moment is asked about
        long long due_ms;         // when it is then due
    } cases[] = {
        {"a little late", 50, 1000},
        {"late by just the limit", 200, 1000},
        {"later than the limit: due at once", 201, 1201},
        {"much later", 5000, 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RealClock clock(1.0, milliseconds(200));
        due_ms(clock, 0, t0);
        const RealClock::Time now = t0 + milliseconds(1000 + c.late_ms);
        EXPECT_EQ(due_ms(clock, 1000, now), c.due_ms);
        EXPECT_EQ(due_ms(clock, 1055, now), c.due_ms + 55) << "the next frame keeps the pace from there";
    }
}

TEST(RealClock, AChangeOfSpeedOrARestartCountsFromTheNextMoment) {
    RealClock clock(1.0);
    due_ms(clock, 0, t0);
    EXPECT_EQ(due_ms(clock, 1000, t0 + milliseconds(300)), 1000);
    clock.set_speed(1.0);   // the same speed: the count goes on
    EXPECT_EQ(due_ms(clock, 2000, t0 + milliseconds(400)), 2000);
    clock.set_speed(2.0);
    EXPECT_EQ(due_ms(clock, 2000, t0 + milliseconds(500)), 500);
    EXPECT_EQ(due_ms(clock, 3000, t0 + milliseconds(500)), 1000);   // 1000 ms on at twice the speed
    clock.restart();   // after a pause: from where the cockpit's clock stands
    EXPECT_EQ(due_ms(clock, 3000, t0 + milliseconds(9000)), 9000);
    EXPECT_EQ(due_ms(clock, 3100, t0 + milliseconds(9000)), 9050);
}
