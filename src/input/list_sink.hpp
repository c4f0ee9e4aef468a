// What is done with the numbers the windows' parts read: both lists counted while their range is
// small, grouped as they come, or held until it is known which numbers are entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "count/counting.hpp"
#include "count/counts.hpp"
#include "count/list.hpp"
#include "input/number_sink.hpp"
#include "input/window_source.hpp"
#include "threads/team.hpp"

namespace matchcount {

// The first list is counted in a table on each thread while its values span few keys, and the
// windows keep to its entries meanwhile; once they spread wider it is held where its parts were
// read. If a sample of its first windows spans a narrow range, it is grouped as it is read
// instead, on that range widened, and the windows keep to its entries again; only values that
// fall outside are held, to be counted apart, and once more than a few thousand do, the groups go
// back to the held lists. A held list is grouped once it is whole, each run handing its storage
// to the groups. The second list is counted within the first's keys, or grouped as it is read.
// Numbers of a window that may run past the lists are held apart until it is known which are
// entries.
class ListSink final : public NumberSink {
 public:
  // For two lists of `size` entries each, read on the team's threads from the source's windows.
  ListSink(std::size_t size, Team& team, const WindowSource& source);

  [[nodiscard]] std::uint64_t keep_to(std::uint64_t have) const override;
  void open(std::uint64_t have, bool only_entries) override;
  Read read(unsigned p, Reader& reader, std::size_t& count, double share) override;
  void close(std::span<const std::size_t> taken) override;

  // Both lists are in: the groups are made ready, and what the windows held apart is freed.
  void finish();
  // The pairs the two lists share.
  [[nodiscard]] std::uint64_t tally();

 private:
  // How a window's numbers are kept: counted as the first list's, held as the first list's,
  // grouped on the guessed range as the first list's, grouped as the second's, or held apart
  // until it is known which are entries.
  enum class Keep { count_first, hold_first, group_first, group_second, hold_apart };

  // One thread's numbers.
  struct Part {
    // The first list's numbers, then those that follow in its window. Both lists start below a
    // huge page, which would each hold much more than a short list's share of a thread. Once the
    // first list fills that, it takes a whole huge page: grown a little at a time, its first one
    // would stay in small pages, and cost a fault for each.
    List held;
    List apart;                  // a window's numbers that may run past the lists
    std::size_t held_first = 0;  // how many of held are the first list's
    // The first list's numbers while they span few keys, counted rather than held; then the
    // second's within the first's keys.
    Counts counts;
    bool counting = true;  // whether counts holds every number of the first list read so far
    // While the first list is grouped on the guessed range: how many of held, all outside it,
    // have been offered to the groups, and how many values in all lay outside it.
    std::size_t grouped = 0;
    std::size_t outside = 0;
    Part();
  };

  // Holds the values a part has counted, if it counts, and holds all it reads from then on.
  static void hold_counted(Part& part);
  // The part holds `firsts` of the first list's values and then perhaps some of the second's:
  // hold() adds more of the first list's after those, and the second's follow them again.
  // Returns how many of the first list's it holds then.
  template <class Hold>
  static std::size_t hold_before_second(Part& part, std::size_t firsts, Hold hold) {
    const auto held = part.held.entries();
    const std::vector<std::int32_t> second(held.begin() + static_cast<std::ptrdiff_t>(firsts),
                                           held.end());
    part.held.keep(firsts);
    hold();
    firsts = part.held.size();
    part.held.append(second);
    return firsts;
  }
  // Takes values of the second list that part p read.
  void take_second(unsigned p, std::span<const std::int32_t> values);
  void close_first(std::span<const std::size_t> taken);
  // Counts the first list's values in one table, if they span few keys: those each part has
  // counted and the first `firsts` it holds. Returns whether they do.
  bool count_first(const std::vector<std::size_t>& firsts);
  // Groups the first list as it is read from now on, and the `have` values held so far, on the
  // range of a sample of those widened, if that is narrow.
  void guess_range(std::uint64_t have);
  // Room for the first list's groups once `have` of its entries are read: as the lists' own
  // storage does, it grows with the entries the input delivers, so that a length the input does
  // not back costs little.
  void reserve_on_guess(std::uint64_t have);
  // Holds the values outside the guessed range.
  void hold_outside(Part& part, std::span<const std::int32_t> values) const;
  // Whether more of the first list's values have fallen outside the guessed range than are
  // counted apart.
  [[nodiscard]] bool too_many_outside() const;
  // The first `firsts` values each part holds, those of the first list outside the guess.
  [[nodiscard]] std::vector<std::int32_t> held_outside(
      const std::vector<std::size_t>& firsts) const;
  // Part p groups the first `firsts` values it holds on the guessed range, but those outside it,
  // which stay; returns how many of the first list's it holds then.
  std::size_t group_held_on_guess(unsigned p, std::size_t firsts);
  // The first list is whole, each part holding `firsts` of its values: groups those on the
  // guessed range, those outside it apart, and starts the second list's groups. Returns false,
  // the groups gone back to the held lists, if too many values lay outside the range.
  bool finish_on_guess(std::vector<std::size_t>& firsts);
  // The values grouped on the guess go back to the held lists, each part holding `firsts` of
  // the first list's, which are updated; the list is held from then on.
  void stop_guessing(std::vector<std::size_t>& firsts);
  // The first list is whole, each part holding `firsts` of its entries and perhaps some of the
  // second list's after them: groups it, and starts the second list's groups.
  void group_first(std::vector<std::size_t> firsts);
  // The range of the first list's values, which each part holds the first `firsts` of.
  KeyRange first_range(const std::vector<std::size_t>& firsts);
  // The range of the first `firsts` values each part holds, if they hold any.
  std::optional<KeyRange> held_range(const std::vector<std::size_t>& firsts);
  // Groups the held first list, each thread its share by its pace, whichever parts hold it.
  void group_held_first(const std::vector<std::size_t>& firsts);
  // The list being grouped is whole: each part makes its groups ready, at once.
  void finish_grouping();

  std::size_t size_;
  Team& team_;
  const WindowSource& source_;
  std::vector<std::unique_ptr<Part>> parts_;
  std::unique_ptr<Counting> groups_;  // the groups, unless the lists are counted in tables
  Counts first_counts_;               // the first list's counts, where it spans few keys
  bool counting_first_ = true;        // whether every part still counts the first list
  bool guessed_ = false;              // whether the first list's range has been guessed
  bool guessing_ = false;             // whether it is grouped on that guess as it is read
  KeyRange guess_;                    // the first list's range, guessed from a sample
  std::uint64_t reserved_ = 0;        // entries of the first list its groups have room for
  std::uint64_t have_ = 0;            // entries before the window open
  Keep keep_ = Keep::count_first;
};

}  // namespace matchcount
