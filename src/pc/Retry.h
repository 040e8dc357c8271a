// Retrying a step after a run-time failure.
//
// A step is a piece of work that can be run again from its beginning after a failure:
// - one work-file cell transfer (MapStore::getCell, MapStore::putCell in file mode), with
//   the block that the work file's cache may read or write for it: the block transfer is
//   what runs again;
// - the write-back of the work file's cache after a frame's command and after its painting
//   (MapStore::writeBack);
// - one labelled step of a frame (drawing the view, sampling the mouse, acting on the key...),
//   which makes a whole-map command (replace, shift, clear) one step as a whole;
// - a save or a load as a whole, from its first question.
// Steps nest: a cell transfer inside a load is a step of its own, so a failed transfer is
// retried alone and the load goes on from that cell.
//
// Before a handler is installed (the start-up dialogue) a failure passes through and ends
// the program. From the first frame on the handler (the recovery menu) decides: it returns
// to run the failed step again, or ends the program by throwing. While the handler runs,
// failures pass through it untouched; what a failure of its own work means is its affair.
#pragma once

#include <cstdint>

#include "pc/Failure.h"
#include "pc/Machine.h"

namespace Retry {
// Shell side, once before the first frame: the handler that decides after each failure.
void setHandler(Machine& pc, void (*handler)(void* context, int16_t failureCode), void* context);

// Called with a failure caught by run: rethrows it, or returns once the handler wants the
// step run again.
void handOver(Machine& pc, const RuntimeFailure& failure);

// Runs step; after a run-time failure the handler decides whether it runs again.
template <class Step>
void run(Machine& pc, Step&& step) {
    for (;;) {
        try {
            step();
            return;
        } catch (const RuntimeFailure& failure) {
            handOver(pc, failure);
        }
    }
}
}  // namespace Retry
