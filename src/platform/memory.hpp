// Memory for long arrays of entries, grown in place where the system can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace matchcount::platform {

// The pages that blocks of a huge page or more are mapped in, where the system has huge pages.
// Huge ones by default: a process that runs on takes back the memory it gave, which the system
// still holds. A process that runs once meets memory the system may have to find again, and
// takes huge pages only while they come quickly. Small ones always, for a test.
enum class PageSize : std::uint8_t { huge, while_quick, small };
void choose_page_size(PageSize size);

// A block of entries that keeps what it holds when it grows, and throws std::bad_alloc when the
// system refuses it. Its entries start undefined.
class Block {
 public:
  Block() = default;
  explicit Block(std::size_t entries) { resize(entries); }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  Block(Block&&) = delete;
  Block& operator=(Block&&) = delete;
  ~Block();

  [[nodiscard]] std::int32_t* data() const { return static_cast<std::int32_t*>(data_); }

  void resize(std::size_t entries);
  // Gives the system back the pages past the first `entries`: with huge pages, a block's last
  // page is whole however little of it is used. The block then holds those entries alone until
  // it is resized, where the system takes the pages away (Windows).
  void release_after(std::size_t entries);

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
#ifdef _WIN32
  std::size_t reserved_ = 0;  // the address space reserved for the block to grow in
#endif
};

// Bytes in pages of their own, in huge pages where the system offers them and the bytes fill
// one; throws std::bad_alloc when the system refuses them. They start undefined.
class Pages {
 public:
  Pages() = default;
  explicit Pages(std::size_t bytes);
  Pages(const Pages&) = delete;
  Pages& operator=(const Pages&) = delete;
  Pages(Pages&& other) noexcept
      : bytes_(std::exchange(other.bytes_, 0)), data_(std::exchange(other.data_, nullptr)) {}
  Pages& operator=(Pages&& other) noexcept {
    Pages gone(std::move(*this));
    bytes_ = std::exchange(other.bytes_, 0);
    data_ = std::exchange(other.data_, nullptr);
    return *this;
  }
  ~Pages();

  [[nodiscard]] char* data() const { return static_cast<char*>(data_); }

 private:
  std::size_t bytes_ = 0;
  void* data_ = nullptr;
};

}  // namespace matchcount::platform
