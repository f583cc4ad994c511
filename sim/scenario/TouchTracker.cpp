/*
 * Compares the scenario's fingers with those of the last report to tell new, held and lifted
 * points apart. next() should run once per report round, since each call replaces the state that
 * the following one compares with.
 */
#include "sim/scenario/TouchTracker.h"

#include <algorithm>

namespace sim {

std::vector<ChipPoint> TouchTracker::next(const Scenario& scenario, std::int64_t ms, std::uint8_t* gesture) {
    std::vector<ChipPoint> points;
    std::vector<std::uint8_t> down;
    *gesture = scenario.gestureAt(ms);
    for (const auto& f : scenario.fingersAt(ms)) {
        ChipPoint p;
        p.id = f.id;
        p.x = f.x;
        p.y = f.y;
        p.area = f.area;
        p.weight = f.weight;
        p.event = std::find(downIds_.begin(), downIds_.end(), f.id) != downIds_.end() ? 2 : 0;
        points.push_back(p);
        down.push_back(f.id);
    }
    // If fingers 0 and 1 were down and only 0 remains, 0 goes out with event 2 and 1 with event 1.
    for (const auto& last : last_) {
        if (std::find(down.begin(), down.end(), last.id) == down.end()) {
            ChipPoint p = last;
            p.event = 1;
            points.push_back(p);
        }
    }
    downIds_ = down;
    last_.clear();
    for (const auto& p : points) {
        // Lifted points are not kept, so a lift goes out once.
        if (p.event != 1) {
            last_.push_back(p);
        }
    }
    return points;
}

bool TouchTracker::active(const Scenario& scenario, std::int64_t ms) const {
    return !downIds_.empty() || !scenario.fingersAt(ms).empty();
}

}  // namespace sim
