// A map that keeps insertion order, with O(1) lookup.
//
// Storing under an existing key replaces the value and keeps the key's place. Entries are never
// removed, and references to values stay valid while the map grows (screens hold them).
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gradeloom {

template <typename K, typename V>
class OrderedMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using Entry = std::pair<const K, V>;
  using iterator = typename std::deque<Entry>::iterator;
  using const_iterator = typename std::deque<Entry>::const_iterator;

  OrderedMap() = default;
  OrderedMap(const OrderedMap&) = default;
  OrderedMap(OrderedMap&& other) noexcept { swap(other); }
  // The entries' keys are const, so assignment goes through a swap.
  OrderedMap& operator=(OrderedMap other) noexcept {
    swap(other);
    return *this;
  }
  void swap(OrderedMap& other) noexcept {
    entries_.swap(other.entries_);
    index_.swap(other.index_);
  }

  // Stores `value` under `key`; returns the stored value.
  V& set(const K& key, V value) {
    auto found = index_.find(key);
    if (found != index_.end()) {
      V& slot = entries_[found->second].second;
      slot = std::move(value);
      return slot;
    }
    index_.emplace(key, entries_.size());
    return entries_.emplace_back(key, std::move(value)).second;
  }

  V* find(const K& key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  const V* find(const K& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &entries_[found->second].second;
  }
  bool contains(const K& key) const { return index_.count(key) != 0; }

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() {
    entries_.clear();
    index_.clear();
  }

  // The values in insertion order, copied.
  std::vector<V> values() const {
    std::vector<V> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.second);
    return out;
  }
  std::vector<K> keys() const {
    std::vector<K> out;
    out.reserve(entries_.size());
    for (const auto& e : entries_) out.push_back(e.first);
    return out;
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }

  bool operator==(const OrderedMap& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (!(entries_[i].first == other.entries_[i].first &&
            entries_[i].second == other.entries_[i].second))
        return false;
    }
    return true;
  }

 private:
  std::deque<Entry> entries_;
  std::unordered_map<K, std::size_t> index_;
};

}  // namespace gradeloom
