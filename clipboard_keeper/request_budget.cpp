#include "request_budget.h"

#include <algorithm>

namespace tovrelin {

RequestBudget::RequestBudget(Time start) : last(start) {}

bool RequestBudget::take(Time now)
{
    // A clock that seems to run back refills nothing.
    const double elapsed = std::max(0.0, std::chrono::duration<double>(now - last).count());
    tokens = std::min(static_cast<double>(per_second), tokens + elapsed * per_second);
    last = std::max(last, now);
    if (tokens < 1.0) {
        return false;
    }
    tokens -= 1.0;
    return true;
}

} // namespace tovrelin
