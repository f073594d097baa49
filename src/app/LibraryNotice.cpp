#include "app/LibraryNotice.h"

#include "platform/MessageBox.h"
#include "platform/Texts.h"

TLibraryNotice::TLibraryNotice(const PopisType& texts)
    : texts_(texts),
      previous_(kvx::SetMissingLibraryHandler([this](const kvx::TMissingLibrary& m) { Tell(m); })) {}

TLibraryNotice::~TLibraryNotice() { kvx::SetMissingLibraryHandler(std::move(previous_)); }

namespace {

int MissingText(kvx::TLibraryUse use) {
  switch (use) {
    case kvx::TLibraryUse::Pictures: return kvx::txt::kLibraryMissingPictures;
    case kvx::TLibraryUse::Sounds: return kvx::txt::kLibraryMissingSounds;
    case kvx::TLibraryUse::Printing: return kvx::txt::kLibraryMissingPrinting;
  }
  return kvx::txt::kLibraryMissingPictures;
}

}  // namespace

void TLibraryNotice::Tell(const kvx::TMissingLibrary& missing) {
  if (told_.contains(missing.Library)) return;
  told_.insert(missing.Library);
  const int text = MissingText(missing.Use);
  const QString subject =
      missing.Kind.isEmpty() ? missing.Library : missing.Kind + QStringLiteral(", ") + missing.Library;
  kvx::ShowMessage(QStringLiteral("Varnel"), texts_[text] + QStringLiteral(" - ") + subject,
                   kvx::MsgIcon::Warning);
}
