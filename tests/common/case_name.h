// Readable names of parameterised test cases, made of letters, digits and '_'
// only (what the test framework accepts), so that every case has the same name
// in every run and in the test runner's list.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace tqtest {

// Text as a case name: letters and digits kept; '-', '+', '.', ',' and tabs
// spelt "minus", "plus", "dot", "comma" and "tab" ("12.5" is "12dot5", "-inf"
// "minusinf"); any other character separates words with one '_'; "empty" when
// nothing is left.
inline std::string caseName(std::string_view text) {
  std::string out;
  bool gap = false;
  auto put = [&](std::string_view word) {
    if (gap && !out.empty()) out += '_';
    gap = false;
    out += word;
  };
  for (const char c : text) {
    if (std::isalnum(static_cast<unsigned char>(c)) != 0) {
      put(std::string_view(&c, 1));
    } else if (c == '-') {
      put("minus");
    } else if (c == '+') {
      put("plus");
    } else if (c == '.') {
      put("dot");
    } else if (c == ',') {
      put("comma");
    } else if (c == '\t') {
      put("tab");
    } else {
      gap = true;
    }
  }
  return out.empty() ? "empty" : out;
}

// Name generator for parameters that print as their case (a PrintTo of their
// own, numbers, texts).
struct Printed {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return caseName(::testing::PrintToString(info.param));
  }
};

// Name generator for parameters that carry their case's name in a field "name".
struct ByName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    return caseName(info.param.name);
  }
};

}  // namespace tqtest
