#pragma once
// The content of a test upload: random bytes, the same in every run,
// starting with the ones a text-mode transfer would change.
#include <cstddef>
#include <random>
#include <string>

namespace ravelin::testing {

inline std::string BinaryContent(std::size_t size) {
  std::mt19937 rng(7);
  std::string s(size, '\0');
  for (auto& c : s) c = static_cast<char>(rng());
  s.replace(0, 6, std::string("\r\n\0\xff\n\r", 6));
  return s;
}

}  // namespace ravelin::testing
