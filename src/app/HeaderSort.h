#pragma once

#include <optional>

// A view's sort column (a grid column, -1 for none) and direction.
struct TSortPair {
  int Column = 0;
  bool Up = true;
  friend bool operator==(const TSortPair&, const TSortPair&) = default;
};

// A click on the header of `column`: the sort column reverses, another column sorts ascending.
TSortPair ClickSort(TSortPair pair, int column);
// A header dragged from `from` to `to`: the press picked it as a click does, then it follows its column.
TSortPair DragSort(TSortPair pair, int from, int to);

// Tells a click on a header from a press that starts a column resize or move. The widget reports what
// happened between press and release; only a click changes the sort.
class THeaderPress {
 public:
  // A press on the header of `column` (-1 right of the last column).
  void Press(int column);
  // The press went on to resize or move a column.
  void Dragged();
  // The release over `column`: the clicked column, or none when the press did not become a click.
  std::optional<int> Release(int column);

 private:
  std::optional<int> pressed_;
  bool dragged_ = false;
};
