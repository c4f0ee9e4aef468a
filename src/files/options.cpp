// The command line of matchcount-files, parsed as GNU getopt_long parses one.
#include "files/options.hpp"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <numeric>
#include <string_view>

namespace matchcount {
namespace {

// Turns the argument words into Options in one pass, sorting each word into an operand, a long
// option or a cluster of short ones. The handlers share the position in the words, since an option
// may take the next word as its argument, and the result, whose error text and action also tell
// the loop when to stop. The operands are checked last, and only if the words gave neither an
// error nor a request for help or the version.
constexpr std::array<std::string_view, 3> kLongOptions = {"help", "threads", "version"};

// The number of threads that text gives, or 0 if it gives none.
unsigned thread_count(std::string_view text) {
  // An explicit 0 gives 0 too, so the caller refuses it just as it does "", "+4" or "4x".
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  // More threads than an unsigned holds are as many as it holds.
  const auto count = std::accumulate(
      text.begin(), text.end(), std::uint64_t{0}, [](std::uint64_t sum, char digit) {
        // Capping at every digit keeps the sum far below 64 bits however long the text: with a
        // 32-bit unsigned, 4294967296 stops at 4294967295.
        return std::min<std::uint64_t>(sum * 10 + static_cast<unsigned>(digit - '0'), UINT_MAX);
      });
  return static_cast<unsigned>(count);
}

class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  ParsedOptions parse() {
    bool operands_only = false;
    // The first error or the first help or version option ends the parse, so what follows "--help"
    // is never looked at.
    for (next_ = 0; next_ < args_.size() && parsed_.error.empty() && !done(); ++next_) {
      const std::string_view arg = args_[next_];
      // A lone "-" is an operand, not an option; after "--", even "-j" is a file name.
      if (operands_only || arg == "-" || !arg.starts_with('-')) {
        parsed_.options.files.emplace_back(arg);
      } else if (arg == "--") {
        operands_only = true;
      } else if (arg.starts_with("--")) {
        long_option(arg.substr(2));
      } else {
        short_options(arg.substr(1));
      }
    }
    if (parsed_.error.empty() && !done()) check_operands();
    return parsed_;
  }

 private:
  [[nodiscard]] bool done() const { return parsed_.options.action != Options::Action::count; }

  void fail(std::string error) { parsed_.error = std::move(error); }

  // The argument of an option: what follows it in the same word, or the next word.
  const char* argument(std::string_view rest) {
    // This can be passed on as a C string because rest always runs to the end of its
    // null-terminated word: "-j8" gives "8".
    if (!rest.empty()) return rest.data();
    // Advancing next_ here makes the loop in parse skip the word just used.
    if (next_ + 1 < args_.size()) return args_[++next_];
    return nullptr;
  }

  void threads(const char* text) {
    parsed_.options.threads = thread_count(text);
    if (parsed_.options.threads == 0)
      fail("invalid number of threads: '" + std::string(text) + "'");
  }

  void long_option(std::string_view word) {
    const std::size_t equals = word.find('=');
    const std::string_view name = word.substr(0, equals);
    // Any start of a name counts, so "--t" is threads. No name in the table starts another, so a
    // full name matches once.
    const auto matches = std::ranges::count_if(
        kLongOptions, [&](std::string_view option) { return option.starts_with(name); });
    const auto* const found = std::ranges::find_if(
        kLongOptions, [&](std::string_view option) { return option.starts_with(name); });
    // Past this check found points at the one match; with no match it is the end of the table and
    // must not be read.
    if (matches != 1) {
      fail((matches == 0 ? "unrecognized option '--" : "option '--") + std::string(word) +
           (matches == 0 ? "'" : "' is ambiguous"));
      return;
    }
    const std::string shown = "--" + std::string(*found);
    if (*found == "threads") {
      // In "--threads=4" equals is 7, counted after the dashes, so the text starts at offset 10.
      // An empty text after "=" is still an argument, and is refused as a number.
      const char* const text =
          equals == std::string_view::npos ? argument({}) : args_[next_] + 2 + equals + 1;
      if (text == nullptr) return fail("option '" + shown + "' requires an argument");
      return threads(text);
    }
    if (equals != std::string_view::npos)
      return fail("option '" + shown + "' doesn't allow an argument");
    parsed_.options.action = *found == "help" ? Options::Action::help : Options::Action::version;
  }

  void short_options(std::string_view letters) {
    // Each letter returns: h ends the parse, and j takes the rest of the word, so "-jh" asks for
    // "h" threads.
    for (std::size_t at = 0; at < letters.size(); ++at) {
      if (letters[at] == 'h') {
        parsed_.options.action = Options::Action::help;
        return;
      }
      if (letters[at] != 'j') return fail(std::string("invalid option -- '") + letters[at] + "'");
      const char* const text = argument(letters.substr(at + 1));
      if (text == nullptr) return fail("option requires an argument -- 'j'");
      return threads(text);
    }
  }

  void check_operands() {
    const std::vector<std::string>& files = parsed_.options.files;
    if (files.empty()) return fail("missing operand");
    if (files.size() == 1) return fail("missing operand after '" + files[0] + "'");
    if (files.size() > 2) return fail("extra operand '" + files[2] + "'");
    // Both would read the same descriptor, and so share one stream between two lists.
    if (files[0] == "-" && files[1] == "-")
      fail("standard input ('-') can be only one of the two files");
  }

  std::span<const char* const> args_;
  std::size_t next_ = 0;
  ParsedOptions parsed_;
};

}  // namespace

ParsedOptions parse_options(std::span<const char* const> args) { return Parser(args).parse(); }

}  // namespace matchcount
