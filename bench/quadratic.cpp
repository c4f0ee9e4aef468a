// The textbook way to count the values two lists share: compare every entry of the first list
// with every entry of the second, and cancel each equal pair by setting both to 0. The zeros of
// the first list are the count. Quadratic, and 0 cannot be told from a cancelled entry; kept
// only to measure matchcount against.
#include <iostream>
#include <vector>

int main() {
  int n = 0;
  std::cin >> n;
  std::vector<int> first(n > 0 ? n : 0);
  std::vector<int> second(first.size());
  for (int& value : first) std::cin >> value;
  for (int& value : second) std::cin >> value;
  for (int& a : first) {
    for (int& b : second) {
      if (a == b) a = b = 0;
    }
  }
  int count = 0;
  for (const int value : first) count += value == 0 ? 1 : 0;
  std::cout << count;
  int closing = 0;
  std::cin >> closing;
}
