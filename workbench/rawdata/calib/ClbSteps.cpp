/*
 * Runs the steps that calibrate a chip's trims through a ClbSession. The window steps for offsets,
 * capacitances and chip voltage share one pattern: read a frame, collect the used cells outside
 * the raw window, move the trims or the voltage, and read again. The pole search and the fine step
 * work on the differ instead: they take base data at the present voltage, then change the voltage
 * and measure the response. Both must put that voltage back before the next measurement, since it
 * is the reference for the next change. Trims moved before a step fails stay moved, except where
 * FindPole restores them.
 */
#include "rawdata/calib/ClbSteps.h"

#include <array>
#include <cstdlib>

namespace rawdata::calib {

namespace {

// Turns a session call that went wrong into the step's end. The stop is asked for at this moment,
// so a user's stop that broke off an access is reported as Stopped and not as a failure of the
// chip.
StepEnd Failed(const ClbSession& session) {
    return session.Stopped() ? StepEnd::Stopped : StepEnd::Failed;
}

// Offsets and capacitances: the picked groups moved by one step each iteration.
StepEnd AdjustTrims(ClbSession& session, UsedCounts used, Trim trim, int iterations, bool showProgress) {
    // One flag picks the whole rule set: offsets move by 1 between 0 and kOffsetTop, capacitances
    // by a step that depends on the category, between kCapLowerFloor and kCapTop.
    const bool offset = trim == Trim::Offset;
    // One pass more than iterations: the last one only reads and judges the effect of the last
    // move. With iterations at 10, passes 1 to 10 may change trims and pass 11 ends as Passed or
    // Failed.
    for (int r = 1; r <= iterations + 1; ++r) {
        if (session.Stopped()) {
            return StepEnd::Stopped;
        }
        if (showProgress && r <= iterations) {
            session.Reporter().Progress(r);
        }
        if (!session.ReadDifferFrame()) {
            return Failed(session);
        }
        const auto cells =
            CollectOutOfRangeCells(session.Raw(), kRawWindowMin, kRawWindowMax, used.tx, used.rx);
        if (cells.empty()) {
            return StepEnd::Passed;
        }
        if (r > iterations) {
            return StepEnd::Failed;
        }
        // The cells are grouped both ways, but the pick names one side, so a single iteration
        // moves either Tx or Rx channels and the next frame shows the effect of that side alone.
        const auto pick = PickGroups(GroupCellsByChannel(cells, Side::Tx),
                                     GroupCellsByChannel(cells, Side::Rx), used.tx, used.rx);
        if (!pick) {
            return StepEnd::Failed;
        }
        const int step = offset ? 1 : CapStep(pick->category);
        for (const ChannelGroup& group : pick->groups) {
            const auto value = session.Get(pick->side, trim, group.channel);
            if (!value) {
                return Failed(session);
            }
            // A group's first cell decides the direction for its whole channel: above the window
            // lowers the trim, below raises it. A trim without room for the move gives no value,
            // which ends the step rather than leaving the trim at its limit.
            const auto next = group.firstAbove ? LowerTrim(*value, step, offset ? 0 : kCapLowerFloor)
                                               : RaiseTrim(*value, step, offset ? kOffsetTop : kCapTop);
            if (!next || !session.Set(pick->side, trim, group.channel, *next)) {
                return Failed(session);
            }
        }
        // Checked after the writes, because the Tx and Rx trims are limited as a sum too. A sum
        // that could not be had and a sum past the top both end the step, with the new trims left
        // in the chip.
        const auto within = session.SumWithin(trim, offset ? kOffsetSumTop : kCapSumTop);
        if (!within || !*within) {
            return Failed(session);
        }
    }
    return StepEnd::Failed;
}

// The saved capacitances and the voltage written back (a failed write is not looked at).
void PutBack(ClbSession& session, const std::vector<std::optional<int>>& tx,
             const std::vector<std::optional<int>>& rx, int voltage) {
    // Every entry is dereferenced unchecked, so the lists must be complete. FindPole calls this
    // only after each channel's capacitance was read.
    for (std::size_t t = 0; t < tx.size(); ++t) {
        session.Set(Side::Tx, Trim::Cap, static_cast<int>(t), *tx[t]);
    }
    for (std::size_t r = 0; r < rx.size(); ++r) {
        session.Set(Side::Rx, Trim::Cap, static_cast<int>(r), *rx[r]);
    }
    session.SetVoltage(voltage);
}

// Reads frames while the chip settles; whether the last one was read whole.
bool SettleFrames(ClbSession& session) {
    // Only the last frame counts: an earlier failed read is forgotten once a later one succeeds,
    // and the session's differ is then that of the last frame.
    bool last = false;
    for (int i = 0; i < kSettleFrames; ++i) {
        last = session.ReadDifferFrame();
    }
    return last;
}

}  // namespace

StepEnd AdjustOffsets(ClbSession& session, UsedCounts used) {
    return AdjustTrims(session, used, Trim::Offset, kOffsetIterations, true);
}

StepEnd AdjustCaps(ClbSession& session, UsedCounts used) {
    return AdjustTrims(session, used, Trim::Cap, kCapIterations, false);
}

StepEnd AdjustChipVol(ClbSession& session, UsedCounts used) {
    // The chip has one voltage for all cells, so the first cell out of range alone decides which
    // way it moves. As in AdjustTrims, the extra pass only judges the last change.
    for (int r = 1; r <= kVoltageIterations + 1; ++r) {
        if (!session.ReadDifferFrame()) {
            return Failed(session);
        }
        const auto cells =
            CollectOutOfRangeCells(session.Raw(), kRawWindowMin, kRawWindowMax, used.tx, used.rx);
        if (cells.empty()) {
            return StepEnd::Passed;
        }
        if (r > kVoltageIterations) {
            return StepEnd::Failed;
        }
        const auto voltage = session.GetVoltage();
        if (!voltage) {
            return Failed(session);
        }
        const auto next = NextVoltage(*voltage, cells.front().above);
        if (!next || !session.SetVoltage(*next)) {
            return Failed(session);
        }
    }
    return StepEnd::Failed;
}

PoleResult FindPole(ClbSession& session, int n, bool keepPole) {
    PoleResult result;
    const int centreTx = session.Tx() / 2;
    const int centreRx = session.Rx() / 2;
    std::vector<std::optional<int>> txCaps;
    std::vector<std::optional<int>> rxCaps;
    // Everything the search will change is saved before the first write, so a failure up to the
    // voltage read can return directly with nothing to restore.
    for (int t = 0; t < session.Tx(); ++t) {
        txCaps.push_back(session.Get(Side::Tx, Trim::Cap, t));
        if (!txCaps.back()) {
            result.end = Failed(session);
            return result;
        }
    }
    for (int r = 0; r < session.Rx(); ++r) {
        rxCaps.push_back(session.Get(Side::Rx, Trim::Cap, r));
        if (!rxCaps.back()) {
            result.end = Failed(session);
            return result;
        }
    }
    const auto voltage = session.GetVoltage();
    if (!voltage) {
        result.end = Failed(session);
        return result;
    }
    // The way out once the chip has been changed. After a stop nothing more is written; otherwise
    // the trims and the voltage go back first, and the end is worked out after that, so a stop
    // during the restore still counts as Stopped.
    const auto fail = [&] {
        if (!session.Stopped()) {
            PutBack(session, txCaps, rxCaps, *voltage);
        }
        result.end = Failed(session);
        return result;
    };

    if (!session.Set(Side::Rx, Trim::Cap, centreRx, 0) || !session.Set(Side::Tx, Trim::Cap, centreTx, 0)) {
        return fail();
    }
    for (int k = 0; k < n; ++k) {
        session.Reporter().Progress(PoleProgress(k, n));
        const int cap = PoleCapacitance(k);
        // The order matters: the base data are taken with the new capacitance at the saved
        // voltage, and only then does the voltage move, so the differ shows the response to the
        // voltage step alone.
        if (!session.Set(Side::Rx, Trim::Cap, centreRx, cap) ||
            !session.CalcBaseData(centreTx, centreRx, true) ||
            !session.SetVoltage(PoleProbeVoltage(*voltage)) || !session.Delay(kPoleSettleMs)) {
            return fail();
        }
        const bool measured = SettleFrames(session);
        const int differ = std::abs(
            session.Differ()[static_cast<std::size_t>(centreTx)][static_cast<std::size_t>(centreRx)]);
        // The voltage is written back before the measurement is judged, so a bad frame does not
        // leave the probe voltage in place, and the next point starts from the saved voltage
        // again.
        if (!session.SetVoltage(*voltage) || !measured) {
            return fail();
        }
        result.points.push_back({cap, differ});
    }

    // Needs at least one point, so n must be 1 or more.
    result.pole = result.points[static_cast<std::size_t>(PoleIndex(result.points))].cap;
    result.information = PoleInformationText(result.points);
    session.Say(result.information);
    session.Reporter().Pole(result.pole);
    if (!keepPole) {
        PutBack(session, txCaps, rxCaps, *voltage);
        result.end = session.Stopped() ? StepEnd::Stopped : StepEnd::Passed;
        return result;
    }
    // From here the new values are meant to stay, so a failed write returns without restoring:
    // channels already written keep the pole, and the result still carries the pole and its
    // points. A pole of 12 puts 12 into each Rx channel and 6 into each Tx channel.
    for (int r = 0; r < session.Rx(); ++r) {
        if (!session.Set(Side::Rx, Trim::Cap, r, result.pole)) {
            result.end = Failed(session);
            return result;
        }
    }
    for (int t = 0; t < session.Tx(); ++t) {
        if (!session.Set(Side::Tx, Trim::Cap, t, result.pole / 2)) {
            result.end = Failed(session);
            return result;
        }
    }
    result.end = StepEnd::Passed;
    return result;
}

StepEnd FineTuneCaps(ClbSession& session, UsedCounts used, int pole, const std::string& poleInformation) {
    for (int r = 0; r <= kFineIterations; ++r) {
        if (session.Stopped()) {
            return StepEnd::Stopped;
        }
        if (r < kFineIterations) {
            session.Reporter().Progress(FineProgress(r));
        }
        // Read afresh in each pass, which is right only because the pass before has put the
        // voltage back; otherwise the probe offset would add up from pass to pass.
        const auto v0 = session.GetVoltage();
        if (!v0) {
            return Failed(session);
        }
        // Every way out of an iteration puts the voltage back first.
        const auto end = [&](StepEnd e) {
            if (session.Stopped()) {
                return StepEnd::Stopped;
            }
            if (!session.SetVoltage(*v0)) {
                return Failed(session);
            }
            return e;
        };
        if (!session.CalcBaseData(0, 0, false) || !session.SetVoltage(FineProbeVoltage(*v0)) ||
            !SettleFrames(session)) {
            return end(StepEnd::Failed);
        }
        const Window window = DifferWindow(UsedAreaMean(session.Differ(), used.tx, used.rx));
        const auto cells =
            CollectOutOfRangeCells(session.Differ(), window.minimum, window.maximum, used.tx, used.rx);
        if (cells.empty()) {
            return end(StepEnd::Passed);
        }
        // The pass after the last allowed change only measures. If cells are still outside, the
        // pole text is shown again to go with the failure.
        if (r == kFineIterations) {
            session.Say(poleInformation);
            return end(StepEnd::Failed);
        }
        const auto groups = GroupCellsByChannel(cells, Side::Rx);
        std::array<bool, 4> present{};
        for (const ChannelGroup& g : groups) {
            present[static_cast<std::size_t>(CategoryOf(g.count, used.tx))] = true;
        }
        std::vector<Category> handled;
        // Few groups are left alone while a larger category is present. With one Half and three
        // Few channels, this pass moves only the Half channel; the others are measured again in
        // the next pass and handled once nothing larger remains.
        for (Category c : {Category::All, Category::Half, Category::Quarter}) {
            if (present[static_cast<std::size_t>(c)]) {
                handled.push_back(c);
            }
        }
        if (handled.empty()) {
            handled.push_back(Category::Few);
        }
        for (Category category : handled) {
            const int step = FineStep(category);
            for (const ChannelGroup& g : groups) {
                if (CategoryOf(g.count, used.tx) != category) {
                    continue;
                }
                const auto c = session.Get(Side::Rx, Trim::Cap, g.channel);
                if (!c) {
                    return end(StepEnd::Failed);
                }
                const auto next = FineTuneCap(*c, step, pole, g);
                // An unchanged value is not a failure, it just saves the write; only a missing
                // value or a refused write ends the step.
                if (!next || (*next != *c && !session.Set(Side::Rx, Trim::Cap, g.channel, *next))) {
                    return end(StepEnd::Failed);
                }
            }
        }
        // The voltage goes back before the sum check, so the returns below need no restore of
        // their own. Anything but Passed means a stop or a refused voltage write, and Failed tells
        // the two apart.
        if (end(StepEnd::Passed) != StepEnd::Passed) {
            return Failed(session);
        }
        const auto within = session.SumWithin(Trim::Cap, kCapSumTop);
        if (!within || !*within) {
            return Failed(session);
        }
    }
    return StepEnd::Failed;
}

bool SetAll(ClbSession& session, Trim trim, TrimPair values) {
    bool all = true;
    for (int t = 0; t < session.Tx(); ++t) {
        // The write stands left of && so that it runs even after an earlier one failed.
        all = session.Set(Side::Tx, trim, t, values.tx) && all;
    }
    for (int r = 0; r < session.Rx(); ++r) {
        all = session.Set(Side::Rx, trim, r, values.rx) && all;
    }
    return all;
}

}  // namespace rawdata::calib
