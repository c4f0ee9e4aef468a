// Lists that grow as entries arrive: every entry kept, in order, however the storage grows.
#include "count/list.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "platform/memory.hpp"

namespace matchcount {
namespace {

// A value for each index that no shift or repeat of another run of indices gives.
std::int32_t value_at(std::size_t index) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(index * 2654435761U));
}

// Blocks of a huge page or more in the pages a test chooses, while it lasts.
class PageSizeChosen {
 public:
  explicit PageSizeChosen(platform::PageSize size) { platform::choose_page_size(size); }
  PageSizeChosen(const PageSizeChosen&) = delete;
  PageSizeChosen& operator=(const PageSizeChosen&) = delete;
  ~PageSizeChosen() { platform::choose_page_size(platform::PageSize::huge); }
};

TEST(List, KeepsEveryEntryAsItGrowsFromSmallPagesToHuge) {
  // 3 million entries take 12 MB, past the 2 MiB from which storage may be in huge pages: reached
  // a little at a time, in one step from a small reservation, or from the first. Halfway, the
  // page size changes, as where huge pages stop coming quickly or start again.
  struct Growth {
    std::size_t first;
    std::size_t second;
  };
  using platform::PageSize;
  for (const PageSize size : {PageSize::huge, PageSize::small}) {
    for (const Growth growth : {Growth{1000, 0}, Growth{1 << 16, 1 << 19}, Growth{1 << 19, 0}}) {
      SCOPED_TRACE(testing::Message()
                   << growth.first << (size == PageSize::huge ? " huge first" : " small first"));
      const PageSizeChosen chosen(size);
      List list(SIZE_MAX / 8, growth.first, growth.second);
      constexpr std::size_t kEntries = 3'000'000;
      const auto add_until = [&list](std::size_t entries) {
        while (list.size() < entries) {
          // Entries one at a time and in runs written into the room, as the reader adds them.
          list.push_back(value_at(list.size()));
          const std::size_t run = std::min({list.room(), entries - list.size(), std::size_t{777}});
          for (std::size_t i = 0; i < run; ++i) list.end()[i] = value_at(list.size() + i);
          list.added(run);
        }
      };
      add_until(kEntries / 2);
      platform::choose_page_size(size == PageSize::huge ? PageSize::small : PageSize::huge);
      add_until(kEntries);
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < kEntries; ++i) wrong += list.data()[i] != value_at(i) ? 1 : 0;
      EXPECT_EQ(wrong, 0U);
    }
  }
}

TEST(List, KeepsItsEntriesWhenItGrowsAfterGivingBackItsRoom) {
  List list(SIZE_MAX / 8, 1 << 20);
  for (std::size_t i = 0; i < 1000; ++i) list.push_back(value_at(i));
  list.release_room();
  for (std::size_t i = 1000; i < 3'000'000; ++i) list.push_back(value_at(i));
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < list.size(); ++i) wrong += list.data()[i] != value_at(i) ? 1 : 0;
  EXPECT_EQ(wrong, 0U);
}

}  // namespace
}  // namespace matchcount
