#pragma once

#include <QString>
#include <vector>

// PopisType, "description type": the language table: the program's texts indexed by their number. The
// loader fills it; every part that shows a text holds a reference, so a
// language change is seen everywhere at once. A number the table does not
// hold reads as an empty text.
class PopisType {
 public:
  const QString& operator[](int n) const {
    static const QString kEmpty;
    return n >= 0 && n < static_cast<int>(texts_.size()) ? texts_[n] : kEmpty;
  }
  int Size() const { return static_cast<int>(texts_.size()); }
  // A fresh table of n empty entries.
  void Resize(int n) { texts_.assign(n > 0 ? n : 0, QString()); }
  // n entries, keeping the ones that remain; new entries are empty.
  void SetSize(int n) { texts_.resize(n > 0 ? n : 0); }
  void Set(int n, const QString& text) {
    if (n >= 0 && n < Size()) texts_[n] = text;
  }

 private:
  std::vector<QString> texts_;
};
