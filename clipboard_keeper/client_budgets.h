#pragma once

#include "request_budget.h"

#include <array>
#include <cstdint>

namespace tovrelin {

// A request budget for each client on the display, so that one that floods the keeper spends
// its own budget and nobody else's. A client past its budget gets no answer at all: even a
// refusal costs the keeper a request to the X server, and answering millions a second is what
// would let a flood hold the keeper and grow its memory. A client that asks at a person's pace
// stays far within it. Clients are told apart by the X server's resource base of their
// windows; the table is small and fixed, the longest silent client giving way to a new one.
class ClientBudgets
{
public:
    static constexpr std::size_t capacity = 64;

    explicit ClientBudgets(std::uint32_t resource_id_mask);

    // Whether the client that owns `window` may have a request that arrives at `now` answered.
    bool take(std::uint32_t window, RequestBudget::Time now);

private:
    struct Entry
    {
        std::uint32_t client = 0;
        RequestBudget budget{RequestBudget::Time{}};
        RequestBudget::Time seen{};
        bool used = false;
    };

    std::uint32_t client_mask;
    std::array<Entry, capacity> entries{};
    // A flood comes from one client: its entry is looked up once.
    Entry* last = nullptr;
};

} // namespace tovrelin
