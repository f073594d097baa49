#pragma once

#include <QDir>
#include <QString>

namespace kvx::test {

// The repository's data folder, the build's program folder and the fixtures.
inline QString SourceDir() { return QStringLiteral(KVX_SOURCE_DIR); }
inline QString ProgramDir() { return QStringLiteral(KVX_PROGRAM_DIR); }
inline QString DataDir() { return QStringLiteral(KVX_SOURCE_DIR "/data"); }
inline QString FixtureDir() { return QStringLiteral(KVX_TEST_DATA_DIR); }
// Screenshots and other files kept from a test run, next to the program folder.
inline QString ArtifactDir() { return QDir::cleanPath(ProgramDir() + QStringLiteral("/../artifacts")); }

}  // namespace kvx::test
