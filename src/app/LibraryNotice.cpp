#include "app/LibraryNotice.h"

#include "platform/MessageBox.h"
#include "platform/Texts.h"

TLibraryNotice::TLibraryNotice(const PopisType& texts)
    : texts_(texts),
      previous_(kvx::SetMissingLibraryHandler([this](const kvx::TMissingLibrary& m) { Tell(m); })) {}

TLibraryNotice::~TLibraryNotice() { kvx::SetMissingLibraryHandler(std::move(previous_)); }

void TLibraryNotice::Tell(const kvx::TMissingLibrary& missing) {
  if (told_.contains(missing.Library)) return;
  told_.insert(missing.Library);
  const int text = missing.Use == kvx::TLibraryUse::Pictures ? kvx::txt::kLibraryMissingPictures
                                                             : kvx::txt::kLibraryMissingSounds;
  const QString subject =
      missing.Kind.isEmpty() ? missing.Library : missing.Kind + QStringLiteral(", ") + missing.Library;
  kvx::ShowMessage(QStringLiteral("Varnel"), texts_[text] + QStringLiteral(" - ") + subject,
                   kvx::MsgIcon::Warning);
}
