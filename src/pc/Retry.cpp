/*
 * Passes a caught failure to the installed handler; returning normally tells Retry::run to repeat
 * the step.
 */
#include "pc/Retry.h"

namespace Retry {

void setHandler(Machine& pc, void (*handler)(void*, int16_t), void* context) {
    pc.retry.handler = handler;
    pc.retry.context = context;
}

void handOver(Machine& pc, const RuntimeFailure& failure) {
    RetryService& retry = pc.retry;
    if (retry.handler == nullptr || retry.handling) throw failure;
    retry.handling = true;
    try {
        retry.handler(retry.context, failure.code);
    } catch (...) {
        // Without this, later failures would bypass the handler after one that threw.
        retry.handling = false;
        throw;
    }
    retry.handling = false;
}

}  // namespace Retry
