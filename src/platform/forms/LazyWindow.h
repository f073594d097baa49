#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// A window made at its first use instead of at start-up, so that the main
// window shows sooner; once made it is kept for the run. Its texts and
// settings must come when it is shown, not when it is made.
template <class T>
class TLazyWindow {
 public:
  explicit TLazyWindow(std::function<std::unique_ptr<T>()> make) : make_(std::move(make)) {}

  T& operator*() {
    if (!window_) {
      window_ = make_();
      for (const auto& ready : ready_) ready(*window_);
      ready_.clear();
    }
    return *window_;
  }
  T* operator->() { return &**this; }
  // The window when it is made already; null otherwise.
  T* IfMade() const { return window_.get(); }

  // Runs `ready` on the window once it is made, at once when it already is.
  void WhenMade(std::function<void(T&)> ready) {
    if (window_)
      ready(*window_);
    else
      ready_.push_back(std::move(ready));
  }

 private:
  std::function<std::unique_ptr<T>()> make_;
  std::vector<std::function<void(T&)>> ready_;
  std::unique_ptr<T> window_;
};
