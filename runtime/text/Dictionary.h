#pragma once
// A hash map that enumerates its entries in the order they were added, so that anything printed,
// saved or walked from it comes out the same on every run.
//
// Entries live in one array; an index maps each key to its entry. A removed entry stays in the
// array as a free slot (default key and value) on a free list, and the next addition reuses the
// most recently freed slot, so an added key takes a freed position before the array grows.

#include "runtime/core/Exceptions.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Qor {

template <typename TKey, typename TValue, typename THash = std::hash<TKey>, typename TEqual = std::equal_to<TKey>>
class Dictionary {
    struct Entry {
        TKey Key{};
        TValue Value{};
        // -1 for a live entry; for a free one, the position of the next free entry plus 1 (0 ends the list).
        std::int32_t Next = -1;
    };

    template <bool IsConst>
    class Iterator {
        using EntryPointer = std::conditional_t<IsConst, const Entry*, Entry*>;
        using ValueReference = std::conditional_t<IsConst, const TValue&, TValue&>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using difference_type = std::ptrdiff_t;
        using value_type = std::pair<const TKey&, ValueReference>;
        using reference = value_type;

        struct Arrow {
            value_type Pair;
            const value_type* operator->() const { return &Pair; }
        };
        using pointer = Arrow;

        Iterator() = default;
        Iterator(EntryPointer current, EntryPointer end) : current_(current), end_(end) { SkipFree(); }

        reference operator*() const { return {current_->Key, current_->Value}; }
        Arrow operator->() const { return Arrow{**this}; }
        Iterator& operator++() {
            ++current_;
            SkipFree();
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator& other) const { return current_ == other.current_; }

    private:
        void SkipFree() {
            while (current_ != end_ && current_->Next != -1) {
                ++current_;
            }
        }

        EntryPointer current_ = nullptr;
        EntryPointer end_ = nullptr;
    };

public:
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    // The value of key, added with a default value first when the key is missing.
    TValue& GetOrAdd(const TKey& key) {
        const auto found = index_.find(key);
        if (found != index_.end()) {
            return entries_[static_cast<std::size_t>(found->second)].Value;
        }
        return AddEntry(key);
    }

    // Adds a key that must be new; a present key throws std::invalid_argument and changes nothing.
    void Add(const TKey& key, const TValue& value) {
        if (ContainsKey(key)) {
            throw std::invalid_argument(Messages::DuplicateKey);
        }
        AddEntry(key) = value;
    }

    // Copies the value of key into value; false, with value unchanged, when the key is missing.
    bool TryGetValue(const TKey& key, TValue& value) const {
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return false;
        }
        value = entries_[static_cast<std::size_t>(found->second)].Value;
        return true;
    }

    bool ContainsKey(const TKey& key) const { return index_.find(key) != index_.end(); }

    // The value of key, or null when the key is missing; valid until the dictionary changes.
    const TValue* Find(const TKey& key) const {
        const auto found = index_.find(key);
        return found == index_.end() ? nullptr : &entries_[static_cast<std::size_t>(found->second)].Value;
    }

    // The value of a key that must be present; a missing key throws std::out_of_range.
    TValue& At(const TKey& key) { return entries_[PositionOf(key)].Value; }
    const TValue& At(const TKey& key) const { return entries_[PositionOf(key)].Value; }

    // Moves the value of key into value and frees its entry; false when the key is missing.
    bool Remove(const TKey& key, TValue& value) {
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return false;
        }
        const std::int32_t position = found->second;
        index_.erase(found);
        Entry& entry = entries_[static_cast<std::size_t>(position)];
        value = std::move(entry.Value);
        entry.Key = TKey{};
        entry.Value = TValue{};
        entry.Next = freeHead_ + 1;
        freeHead_ = position;
        return true;
    }

    bool Remove(const TKey& key) {
        TValue removed{};
        return Remove(key, removed);
    }

    // Number of live entries.
    std::int32_t Count() const { return static_cast<std::int32_t>(index_.size()); }

    iterator begin() { return iterator(entries_.data(), entries_.data() + entries_.size()); }
    iterator end() { return iterator(entries_.data() + entries_.size(), entries_.data() + entries_.size()); }
    const_iterator begin() const { return const_iterator(entries_.data(), entries_.data() + entries_.size()); }
    const_iterator end() const {
        return const_iterator(entries_.data() + entries_.size(), entries_.data() + entries_.size());
    }

private:
    std::size_t PositionOf(const TKey& key) const {
        const auto found = index_.find(key);
        if (found == index_.end()) {
            throw std::out_of_range(Messages::KeyNotFound);
        }
        return static_cast<std::size_t>(found->second);
    }

    // Puts a new key with a default value into the most recently freed slot, or at the end.
    // When the index cannot take the key, the entries and the free list are left as they were.
    TValue& AddEntry(const TKey& key) {
        Entry fresh{key, TValue{}, -1};
        if (freeHead_ == -1) {
            const auto position = static_cast<std::int32_t>(entries_.size());
            entries_.push_back(std::move(fresh));
            try {
                index_.emplace(key, position);
            } catch (...) {
                entries_.pop_back();
                throw;
            }
            return entries_.back().Value;
        }
        const std::int32_t position = freeHead_;
        index_.emplace(key, position);
        Entry& slot = entries_[static_cast<std::size_t>(position)];
        freeHead_ = slot.Next - 1;
        slot = std::move(fresh);
        return slot.Value;
    }

    std::vector<Entry> entries_;
    std::unordered_map<TKey, std::int32_t, THash, TEqual> index_;
    std::int32_t freeHead_ = -1;
};

} // namespace Qor
