#pragma once

#include <chrono>

namespace tovrelin {

// How many requests the keeper answers: a paste costs two or three (the targets, the text,
// perhaps the mark), and a person pastes a few times a second at the most. A client that asks
// faster gets refusals, so it can neither keep the keeper busy nor have the password written
// out thousands of times. A token bucket, full at the start; the caller gives the time, on a
// clock of its choice.
class RequestBudget
{
public:
    using Time = std::chrono::nanoseconds;

    static constexpr int per_second = 30;

    explicit RequestBudget(Time start);

    // Whether a request that arrives at `now` is answered.
    bool take(Time now);

private:
    double tokens = per_second;
    Time last;
};

} // namespace tovrelin
