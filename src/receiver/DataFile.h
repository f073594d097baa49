#pragma once

#include <QString>

#include "platform/FileWriter.h"
#include "receiver/DataContext.h"

// Data files (*.kvt): one receiver's memory image with the user's comments
// on every position. Line 1 the model, line 2 the number of positions N
// (1 to 9999), line 3 the image, then two lines per position: the comment
// line (position padded to four characters, user number and four user texts
// each closed by "#") and the type line (serial prefix, a blank, type name).

inline constexpr int kMaxDataFilePositions = 9999;

// Encodes the records (which packs them) and writes them with the current
// model to `path`, replacing it only when the whole file was written. A
// position of erased memory that the packing leaves empty stays erased, so
// that an unchanged file saves the bytes it was read from. False after a
// message when the records cannot be encoded, the path cannot be written,
// or the capacity lies outside 1 to 9999. The records are packed whenever
// the encoder ran, saved or not, so the caller refreshes its views after
// every call. A "#" or line break in a user text, and a line break in the
// type, is written as a blank so that it cannot shift the fields of the
// next load. `mode` says how the name is taken (a backup's is made new).
bool SaveDataFile(kvx::DataContext& ctx, const QString& path, kvx::WriteMode mode = kvx::WriteMode::Replace);

// Otevri, "open": makes the file the current content: model (unless a receiver is logged
// in), image and records with their comments. Every check runs on a copy;
// a rejected file changes nothing. True when the file was taken; the caller
// then sets its flags and refreshes. On the models whose image carries
// User1, the comment line's User1 stands (the next save or upload writes it
// into the image) unless it is the image's name as the writer puts it on
// the line; then the image's name is kept, so that a file this program
// wrote opens and saves unchanged.
bool Otevri(kvx::DataContext& ctx, const QString& path);

// Loads the file as Otevri does, then merges into it the comments of the
// current data file `currentDataFile` when that is not empty.
bool RestoreDataFile(kvx::DataContext& ctx, const QString& path, const QString& currentDataFile);

// Merges the file's comments, read as Otevri reads them, into the current
// records: a record that holds a transmitter takes, field by field, what it
// lacks from the file record whose raw digits 3 to 8 equal its own. Records
// that share those digits pair in position order (the second current one
// with the second of the file); a field still empty then, and every field
// of current ones beyond the file's, comes from the first that has it.
// On the models whose image carries User1, a name read from the image
// that is only the writers' form of the file's (cut to the field, "#",
// line breaks or 00h as blanks, trailing blanks) gives way to it; a name
// that differs stands. Empty positions take no part. The file's model and
// size may differ from the current ones. True when the file was read and
// merged; `changed`, when given, tells whether a record took anything.
bool ImportComments(kvx::DataContext& ctx, const QString& path, bool* changed = nullptr);

// Merges the comments of `records` (of `device`: the records before a
// download replaced them) into the current records by the same rule, as if
// they had been saved to a data file and imported from it: a receiver's name
// cut from a longer comment keeps the comment. True when a record took
// anything.
bool MergeComments(kvx::DataContext& ctx, TDevice device, TRecords records);

// A comment text as the writer puts it into the file.
QString DataFileText(const QString& text);
