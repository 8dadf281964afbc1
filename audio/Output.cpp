/*
 * Blocks the worker in poll() between requests, and turns failure messages into thrown Errors.
 */
#include "Output.h"

#include <algorithm>
#include <poll.h>

namespace morvane {

void Output::waitForWake(int fd, std::optional<Clock::duration> timeout) {
    pollfd wake{fd, POLLIN, 0};
    const auto longest = std::chrono::milliseconds(timing::kLongestWait).count();
    // Rounded up, so 0.3 ms polls for 1 and not 0, which would spin; a negative timeout gives 0.
    const int ms =
        timeout ? int(std::clamp<int64_t>(
                      std::chrono::ceil<std::chrono::milliseconds>(*timeout).count(), 0, longest))
                : -1;
    ::poll(&wake, 1, ms);
}

void fail(const QString &message, ErrorCause cause) {
    throw Error(cause, message.toStdString());
}

} // namespace morvane
