// common() against a sorting oracle, on fixed and on thousands of random arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <matchcount/matchcount.hpp>
#include <random>
#include <thread>
#include <vector>

namespace {

using Values = std::vector<std::int32_t>;

std::uint64_t oracle(Values first, Values second) {
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  Values both;
  std::set_intersection(first.begin(), first.end(), second.begin(), second.end(),
                        std::back_inserter(both));
  return both.size();
}

// Checks common() on every thread count that takes a different path, and that the arrays are
// left as they were.
void check(const Values& first, const Values& second) {
  const Values first_copy = first;
  const Values second_copy = second;
  const std::uint64_t expected = oracle(first, second);
  EXPECT_EQ(matchcount::common(first, second), expected);
  for (const unsigned threads : {0U, 1U, 2U, 7U}) {
    EXPECT_EQ(matchcount::common(first, second, threads), expected) << threads << " threads";
  }
  EXPECT_EQ(first, first_copy);
  EXPECT_EQ(second, second_copy);
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Common, FixedCases) {
  const std::vector<std::pair<Values, Values>> table = {
      {{}, {}},
      {{1, 2, 3}, {}},
      {{}, {1, 2, 3}},
      {{1, 2, 2}, {2, 5, 1}},
      {{7, 7, 7}, {7, 1, 7}},
      {{1, 1, 2}, {1, 2, 2}},
      {{0, 0}, {5, 6}},
      {{5, 6}, {0, 0}},
      {{0, 3}, {3, 0}},
      {{0, 0}, {0, 5}},
      {{-4, 3}, {3, -4}},
      {{kMin, kMax}, {kMax, kMin, kMin}},
      {{kMin}, {kMax}},
      {{kMax, kMax, 0}, {kMax}},
      {{5}, {5, 5, 5, 5, 5, 6}},
  };
  for (const auto& [first, second] : table) check(first, second);
  EXPECT_EQ(matchcount::common(Values{1, 2, 2}, Values{2, 5, 1}), 2U);
}

// A value from one of many shapes of range: a handful of values, a cache-sized range, the range
// the program is benchmarked on, the whole 32-bit range, and ranges against either end of it.
class Draw {
 public:
  explicit Draw(std::mt19937_64& random) : random_(random) {
    static const std::int64_t widths[] = {
        1, 2, 10, 1000, 1 << 15, 1 << 16, 1 << 20, 20'000'001, 1 << 25, 1LL << 26, 1LL << 32};
    width_ = widths[random_() % std::size(widths)];
    const std::int64_t room = (1LL << 32) - width_;
    switch (random_() % 4) {
      case 0:  // centred on 0
        low_ = -width_ / 2;
        break;
      case 1:  // against INT32_MIN
        low_ = kMin;
        break;
      case 2:  // against INT32_MAX
        low_ = static_cast<std::int64_t>(kMax) - width_ + 1;
        break;
      default:
        low_ = kMin + static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(room + 1));
    }
  }
  std::int32_t operator()() {
    return static_cast<std::int32_t>(
        low_ + static_cast<std::int64_t>(random_() % static_cast<std::uint64_t>(width_)));
  }

 private:
  std::mt19937_64& random_;
  std::int64_t width_ = 1;
  std::int64_t low_ = 0;
};

Values draw(Draw& value, std::size_t size, std::mt19937_64& random) {
  Values values(size);
  for (std::int32_t& v : values) v = value();
  // Some zeros and extremes among them.
  if (size != 0 && random() % 3 == 0) {
    for (int i = 0; i < 3; ++i) {
      const std::int32_t extremes[] = {0, kMin, kMax};
      values[random() % size] = extremes[random() % 3];
    }
  }
  return values;
}

TEST(Common, ThousandsOfRandomArrays) {
  std::mt19937_64 random(20261222);
  for (int round = 0; round < 3000; ++round) {
    // Mostly short, some long enough to be split among threads.
    const std::size_t longest = round % 100 == 0 ? 300'000 : round % 10 == 0 ? 20'000 : 100;
    const std::size_t first_size = random() % (longest + 1);
    const std::size_t second_size = random() % 4 == 0 ? first_size : random() % (longest + 1);
    Draw value(random);
    const Values first = draw(value, first_size, random);
    // The second list from the same range as the first, or from a range of its own.
    Draw other(random);
    Values second = draw(random() % 4 == 0 ? other : value, second_size, random);
    if (random() % 3 == 0 && !first.empty()) {  // entries copied from the first: many pairs
      for (std::int32_t& v : second) v = random() % 2 == 0 ? first[random() % first.size()] : v;
    }
    SCOPED_TRACE(round);
    check(first, second);
    if (HasFailure()) return;
  }
}

TEST(Common, MillionsOfEntries) {
  std::mt19937_64 random(7);
  for (const std::int64_t width : {10LL, 20'000'001LL, 1LL << 32}) {
    Values first(1'000'000);
    Values second(1'000'000);
    for (Values* values : {&first, &second}) {
      for (std::int32_t& v : *values) {
        v = static_cast<std::int32_t>(
            kMin + static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(width)));
      }
    }
    SCOPED_TRACE(width);
    check(first, second);
  }
}

TEST(Common, LongListsWithValuesFarFromTheRest) {
  // Sentinels at the ends of the lists, and values far from the rest among them: a few; more
  // than are counted apart, where a sample of every 97th would miss them all; and so many that
  // any sample holds some. The rest span many keys, or few enough for a table, or fewer.
  std::mt19937_64 random(13);
  for (const auto& [width, far_every] :
       {std::pair{2'000'000, 0}, std::pair{2'000'000, 50'000}, std::pair{2'000'000, 97},
        std::pair{2'000'000, 50}, std::pair{50'000, 0}, std::pair{50'000, 50'000},
        std::pair{5'000, 0}, std::pair{5'000, 97}}) {
    Values first(400'000);
    Values second(400'000);
    for (Values* values : {&first, &second}) {
      for (std::size_t i = 0; i < values->size(); ++i) {
        const bool far = far_every != 0 && i % far_every == 1;
        (*values)[i] = static_cast<std::int32_t>(random() % width) + (far ? 1 << 30 : 0);
      }
      values->front() = kMin;
      values->back() = kMax;
    }
    SCOPED_TRACE(testing::Message() << width << ", " << far_every);
    check(first, second);
  }
}

TEST(Common, OneValueMoreOftenThanANarrowCounterHolds) {
  // Over 65,535 of one value in a group, beside values that spread the groups wide.
  Values first(200'000, 12345);
  first.push_back(kMin);
  first.push_back(kMax);
  Values second(150'000, 12345);
  second.push_back(kMax);
  check(first, second);
  Values many(70'000, 0);
  many.push_back(1 << 20);
  check(many, many);
}

TEST(Common, OneValueInTheSecondMoreOftenThanANarrowCounterHolds) {
  // A group that fills much of its table in the first list, whose value the second holds more
  // often than 16 bits count, beside values that spread the first list's groups narrow or wide.
  for (const std::int64_t width : {20'000'001LL, 1LL << 32}) {
    Values first(5'000, 777);
    for (std::int64_t i = 0; i < 50'000; ++i) {
      first.push_back(static_cast<std::int32_t>(-width / 2 + i * (width / 50'000)));
    }
    Values second(70'000, 777);
    second.insert(second.end(), first.begin() + 5'000, first.begin() + 6'000);
    SCOPED_TRACE(width);
    check(first, second);
  }
}

TEST(Common, AGroupWhoseLastSliceEndsAtTheTopOfTheRange) {
  // Over the whole range, with so many values in the top group that it is tallied in slices:
  // the last slice ends at the largest value.
  std::mt19937_64 random(11);
  Values first{kMin};
  Values second;
  for (int i = 0; i < 1'100'000; ++i) {
    first.push_back(kMax - static_cast<std::int32_t>(random() % (1U << 22)));
    second.push_back(i % 5 == 0 ? kMax : kMax - static_cast<std::int32_t>(random() % (1U << 22)));
  }
  first.insert(first.end(), 1'000, kMax);
  check(first, second);
}

TEST(Common, IsSafeToCallFromSeveralThreadsAtOnce) {
  std::mt19937_64 random(3);
  Values first(400'000);
  Values second(400'000);
  for (std::int32_t& v : first) v = static_cast<std::int32_t>(random() % 1'000'000);
  for (std::int32_t& v : second) v = static_cast<std::int32_t>(random() % 1'000'000);
  const std::uint64_t expected = oracle(first, second);
  std::vector<std::uint64_t> got(6);
  std::vector<std::thread> callers;
  for (std::size_t i = 0; i < got.size(); ++i) {
    callers.emplace_back([&, i] { got[i] = matchcount::common(first, second, 1 + i % 3); });
  }
  for (std::thread& caller : callers) caller.join();
  for (const std::uint64_t count : got) EXPECT_EQ(count, expected);
}

}  // namespace
