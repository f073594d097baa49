#pragma once

#include <QDir>
#include <QString>

namespace kvx::test {

// The repository's data folder, the build's program folder and the fixtures.
inline QString SourceDir() { return QStringLiteral(KVX_SOURCE_DIR); }
inline QString ProgramDir() { return QStringLiteral(KVX_PROGRAM_DIR); }
inline QString DataDir() { return QStringLiteral(KVX_SOURCE_DIR "/data"); }
inline QString FixtureDir() { return QStringLiteral(KVX_TEST_DATA_DIR); }
// Where tests leave screenshots and other files to look at.
inline QString ArtifactDir() { return QStringLiteral(KVX_ARTIFACT_DIR); }

}  // namespace kvx::test
