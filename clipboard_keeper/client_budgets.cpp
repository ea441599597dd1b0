#include "client_budgets.h"

namespace tovrelin {

ClientBudgets::ClientBudgets(std::uint32_t resource_id_mask) : client_mask(~resource_id_mask) {}

bool ClientBudgets::take(std::uint32_t window, RequestBudget::Time now)
{
    const std::uint32_t client = window & client_mask;
    if (last != nullptr && last->client == client) {
        last->seen = now;
        return last->budget.take(now);
    }
    // Its own entry, else a free one (they are taken in order), else the longest silent one.
    Entry* chosen = &entries.front();
    for (Entry& entry : entries) {
        if (!entry.used || entry.client == client) {
            chosen = &entry;
            break;
        }
        if (entry.seen < chosen->seen) {
            chosen = &entry;
        }
    }
    if (!chosen->used || chosen->client != client) {
        *chosen = Entry{client, RequestBudget(now), now, true};
    }
    chosen->seen = now;
    last = chosen;
    return chosen->budget.take(now);
}

} // namespace tovrelin
