#pragma once

#include "process/secure_wipe.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <utility>
#include <vector>

// The slot stores of the partial shuffle in distinct_positions.cpp, one for each shape of draw.
// A slot never written holds its own index. Every store holds drawn positions, so each wipes
// itself before its memory goes back.

namespace tovrelin::slot_stores {

// 32-bit slots halve the memory the shuffle walks through; wider pools are never dense.
class DenseSlots
{
public:
    explicit DenseSlots(std::size_t size) : slots(size)
    {
        std::iota(slots.begin(), slots.end(), std::uint32_t{0});
    }
    ~DenseSlots() { secure_wipe(slots); }
    DenseSlots(const DenseSlots&) = delete;
    DenseSlots& operator=(const DenseSlots&) = delete;

    std::size_t get(std::size_t slot) const { return slots[slot]; }
    void set(std::size_t slot, std::size_t value)
    {
        slots[slot] = static_cast<std::uint32_t>(value);
    }

private:
    std::vector<std::uint32_t> slots;
};

// Sparse: only slots written so far are kept, so memory follows the count, not the pool.
// Open addressing with linear probing, at most half full; slot + 1 is stored so that 0
// marks an empty cell.
class HashedSlots
{
public:
    explicit HashedSlots(std::size_t count) : cells(std::bit_ceil(2 * count + 2))
    {
        mask = cells.size() - 1;
    }
    ~HashedSlots() { secure_wipe(cells); }
    HashedSlots(const HashedSlots&) = delete;
    HashedSlots& operator=(const HashedSlots&) = delete;

    std::size_t get(std::size_t slot) const
    {
        for (std::size_t i = home(slot);; i = (i + 1) & mask) {
            if (cells[i].first == slot + 1) {
                return cells[i].second;
            }
            if (cells[i].first == 0) {
                return slot;
            }
        }
    }
    void set(std::size_t slot, std::size_t value)
    {
        std::size_t i = home(slot);
        while (cells[i].first != 0 && cells[i].first != slot + 1) {
            i = (i + 1) & mask;
        }
        cells[i] = {slot + 1, value};
    }

private:
    std::size_t home(std::size_t slot) const
    {
        return static_cast<std::size_t>((std::uint64_t{slot} * 0x9E3779B97F4A7C15u) >> 32) & mask;
    }
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    std::size_t mask = 0;
};

} // namespace tovrelin::slot_stores
