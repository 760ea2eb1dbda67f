// Arrays with inclusive bounds, as the program declares them.
//
// Array<T>(lower, upper) holds upper - lower + 1 elements, all zero at
// creation. An index outside lower..upper raises "Subscript out of range";
// bounds with upper < lower raise the same error at creation, as the machine
// did for a negative size.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/error.h"

namespace platform {

template <typename T>
class Array {
 public:
  Array() = default;
  Array(int32_t lower, int32_t upper) : lower_(lower) {
    if (upper < lower) raiseError(kSubscriptOutOfRange);
    elements_.assign(static_cast<size_t>(int64_t{upper} - lower + 1), T{});
  }

  T& operator[](int32_t i) { return elements_[checked(i)]; }
  const T& operator[](int32_t i) const { return elements_[checked(i)]; }

  int32_t lower() const { return lower_; }
  int32_t upper() const { return lower_ + static_cast<int32_t>(elements_.size()) - 1; }
  size_t size() const { return elements_.size(); }
  T* data() { return elements_.data(); }
  const T* data() const { return elements_.data(); }

 private:
  size_t checked(int32_t i) const {
    if (i < lower_ || int64_t{i} - lower_ >= static_cast<int64_t>(elements_.size())) [[unlikely]] {
      outOfRange();
    }
    return static_cast<size_t>(int64_t{i} - lower_);
  }
  // Out of line: the error's strings would otherwise be built in every access's frame.
  [[noreturn, gnu::noinline, gnu::cold]] static void outOfRange() { raiseError(kSubscriptOutOfRange); }

  int32_t lower_ = 0;
  std::vector<T> elements_;
};

}  // namespace platform
