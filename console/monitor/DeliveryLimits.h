#pragma once

#include <chrono>

namespace sc {

// How long a notification may take on its way.
struct DeliveryLimits {
    // A notify command still running after this is killed.
    std::chrono::milliseconds commandTimeout{60000};
    // Each webhook request; a request that takes longer is given up and retried.
    std::chrono::milliseconds webhookTimeout{10000};
    int webhookRetries = 3;
    // The wait before the first retry; it doubles before each further one.
    std::chrono::milliseconds firstRetryAfter{2000};
};

} // namespace sc
