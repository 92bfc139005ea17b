// A bump allocator for entries and key texts: large blocks, never freed before exit.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace idxfmt {

// Memory that several arenas, filled at once on different threads, take their room
// from a share at a time: together they then lie in one stretch (in huge pages where it
// is large), and each leaves at most one share unfilled.
class arena_shares {
 public:
  // The size bytes from start, in shares of share bytes (a multiple of the alignment
  // of max_align_t, as start is aligned for it).
  arena_shares(char* start, std::size_t size, std::size_t share)
      : start_(start), size_(size), share_(share) {}
  arena_shares(const arena_shares&) = delete;
  arena_shares& operator=(const arena_shares&) = delete;

  std::size_t share() const { return share_; }
  // The next share not taken, or null once all are; from any thread.
  char* take() {
    const std::size_t at = next_.fetch_add(share_, std::memory_order_relaxed);
    return at <= size_ && size_ - at >= share_ ? start_ + at : nullptr;
  }

 private:
  char* start_;
  std::size_t size_;
  std::size_t share_;
  std::atomic<std::size_t> next_{0};
};

class arena {
 public:
  arena() = default;
  arena(const arena&) = delete;
  arena& operator=(const arena&) = delete;

  // Raw storage of n bytes, aligned to align (a power of two, at most that of max_align_t).
  void* allocate(std::size_t n, std::size_t align = alignof(std::max_align_t)) {
    std::size_t pad = (0 - reinterpret_cast<std::uintptr_t>(next_)) & (align - 1);
    if (n + pad > left_) {
      // Room is made for the largest padding (the next stretch of the block may be
      // opened instead of a new block begun, which is aligned for anything).
      grow(n + align - 1);
      pad = (0 - reinterpret_cast<std::uintptr_t>(next_)) & (align - 1);
    }
    next_ += pad;
    left_ -= pad;
    void* p = next_;
    next_ += n;
    left_ -= n;
    return p;
  }

  // A lasting copy of a text; the empty text needs no storage.
  std::string_view copy(std::string_view text) {
    if (text.empty()) return {};
    char* p = static_cast<char*>(allocate_bytes(text.size()));
    std::memcpy(p, text.data(), text.size());
    return {p, text.size()};
  }

  // Unaligned bytes, for texts.
  void* allocate_bytes(std::size_t n) {
    if (n > left_) grow(n);
    void* p = next_;
    next_ += n;
    left_ -= n;
    return p;
  }

  // Lengthens the last allocation, which ends at end, by n bytes when its block has the
  // room; false, with nothing changed, otherwise.
  bool extend(const void* end, std::size_t n) {
    if (end != next_ || (n > left_ && !open_more(n))) return false;
    next_ += n;
    left_ -= n;
    return true;
  }

  std::size_t bytes_reserved() const { return reserved_; }

  // Whether the block planned for (plan_for_input) is laid out in huge pages.
  bool plans_huge_pages() const { return huge_pages_ && !small_input_; }

  // Sets n bytes aside, aligned for anything, as the first allocation of a block that
  // holds them (laid out as the block planned for an input would be), for the arenas
  // that take shares of them.
  void* set_aside(std::size_t n);

  // From now on, room that an allocation of at most a share needs is taken from shares
  // as long as they last; the arena's own blocks serve only after that.
  void take_shares_from(arena_shares* shares) { shares_ = shares; }

  // Whether large blocks are laid out in huge pages (the default). An arena of which
  // many are filled at once, each with a few megabytes, does better without: a huge
  // page is resident whole from its first byte on.
  void use_huge_pages(bool on) { huge_pages_ = on; }

  // Prepares for an input of the given size: the next block holds what such an input
  // stores, so that it is filled without growing again, and huge pages are used only
  // when the input is large enough for them to pay (a small one runs faster in small
  // pages, zeroed as they are touched). The block's pages cost nothing until touched.
  void plan_for_input(std::size_t input_bytes);

  // Takes over the blocks of another arena, whose storage then lasts as long as this
  // one's; the other is left empty.
  void adopt(arena& other) {
    for (auto& block : other.blocks_) blocks_.push_back(std::move(block));
    other.blocks_.clear();
    reserved_ += other.reserved_;
    other.next_ = nullptr;
    other.left_ = other.reserved_ = other.closed_ = 0;
  }

 private:
  void grow(std::size_t at_least);
  // Opens the next stretch of the current block, so that at least need bytes are left
  // from next_ on, its pages made ready at once; false, with nothing changed, when the
  // block has not that much room.
  bool open_more(std::size_t need);
  // Adds a block of size bytes (at least at_least) and allocates from it; false when
  // may_fail and the system has no memory for it.
  bool add_block(std::size_t size, std::size_t at_least, bool may_fail);

  std::vector<std::unique_ptr<char[]>> blocks_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
  // The bytes of the current block after the left_ ones, not opened yet: a large block
  // in small pages is opened a stretch at a time, and each stretch's pages are asked
  // for together instead of one by one as they are first written.
  std::size_t closed_ = 0;
  std::size_t reserved_ = 0;
  std::size_t planned_ = 0;  // the size of the next block, when an input was planned for
  bool huge_pages_ = true;
  arena_shares* shares_ = nullptr;
  bool small_input_ = false;  // the inputs planned for are small: no huge pages
};

}  // namespace idxfmt
