// The entry table: the addresses of the accepted records, in one stretch of memory that
// grows in place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace idxfmt {

struct index_entry;

// A growing array of record addresses. Its storage is mapped memory that grows by
// moving the mapping rather than by copying into a new array, so that a large index
// never holds two copies of its table; large tables are laid out in huge pages where the
// system offers them. The sort may lay its own elements over the same storage
// (bytes()/reserve_bytes()), so that the table and the sort's copy share it.
class record_table {
 public:
  record_table() = default;
  record_table(const record_table&) = delete;
  record_table& operator=(const record_table&) = delete;
  record_table(record_table&& other) noexcept { take(other); }
  record_table& operator=(record_table&& other) noexcept {
    if (this != &other) {
      release();
      take(other);
    }
    return *this;
  }
  ~record_table() { release(); }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  index_entry** data() { return items(); }
  index_entry* const* data() const { return items(); }
  index_entry*& operator[](std::size_t k) { return items()[k]; }
  index_entry* operator[](std::size_t k) const { return items()[k]; }
  index_entry** begin() { return items(); }
  index_entry** end() { return items() + size_; }
  index_entry* const* begin() const { return items(); }
  index_entry* const* end() const { return items() + size_; }

  void push_back(index_entry* e) {
    if ((size_ + 1) * sizeof(index_entry*) > bytes_) grow((size_ + 1) * sizeof(index_entry*));
    items()[size_++] = e;
  }
  // Appends count addresses.
  void append(index_entry* const* from, std::size_t count);
  // Sets the number of addresses; a larger size leaves the new ones unset.
  void resize(std::size_t count);
  void clear() { size_ = 0; }

  // The storage as raw bytes, at least n of them: what lies past the addresses is
  // unset. The addresses themselves stay where they are.
  void* reserve_bytes(std::size_t n);
  // Prepares for the records of one more input of the given size: the storage is
  // mapped for as many records as such an input can hold (one a line of 18 bytes, the
  // shortest entry line) and for the sort's slots over them, and laid out in huge pages
  // only when the inputs are large enough for them to pay. Mapped pages cost nothing
  // until touched.
  void plan_for_input(std::size_t input_bytes);
  // Gives the memory past the addresses back to the system (the mapping stays; pages
  // used again come back as zeros).
  void release_unused();

 private:
  index_entry** items() const { return static_cast<index_entry**>(storage_); }
  void grow(std::size_t at_least);
  void release();
  void take(record_table& other) {
    storage_ = other.storage_;
    bytes_ = other.bytes_;
    size_ = other.size_;
    planned_input_ = other.planned_input_;
    other.storage_ = nullptr;
    other.bytes_ = other.size_ = other.planned_input_ = 0;
  }

  void* storage_ = nullptr;
  std::size_t bytes_ = 0;  // mapped
  std::size_t size_ = 0;   // addresses held
  std::size_t planned_input_ = 0;  // the bytes of the inputs planned for
};

}  // namespace idxfmt
