// Why the numbers could not all be read, and where: the one failure that a run reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace matchcount {

// Bytes of a bad token that a message shows before it cuts it short.
constexpr std::size_t kShown = 40;

struct Failure {
  enum class Kind {
    not_integer,
    out_of_range,
    negative,
    ended,
    read_error,
    write_error,
    no_memory
  };

  Kind kind;
  // The entry it befell, numbered from 0 through both lists, or none for the length; where the
  // input ended, the entries read before it.
  std::optional<std::uint64_t> entry{};
  std::uint64_t line = 0;  // the line the bad token starts on, from 1
  std::string token{};     // the bad token as found, up to a few bytes past what is shown
  int error = 0;           // the errno of a read or write that failed
};

// Success, or the failure that ended the work.
class [[nodiscard]] Status {
 public:
  Status() = default;
  // A failure is a status: functions return one where they stop.
  // cppcheck-suppress noExplicitConstructor
  Status(Failure failure)  // NOLINT(google-explicit-constructor,hicpp-explicit-conversions)
      : failure_(std::move(failure)) {}

  [[nodiscard]] bool ok() const { return !failure_.has_value(); }
  [[nodiscard]] const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace matchcount
