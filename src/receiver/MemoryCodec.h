#pragma once

#include <QString>
#include <QStringView>

#include "receiver/Data.h"
#include "receiver/DataContext.h"
#include "receiver/Device.h"

// The memory codec: a memory image (hex digits, records back to back) to
// the records by the model's decode template, and the records back to an
// image by its encode template.

// The message of a record the encoder cannot rebuild.
inline const QString kDataCodingError = QStringLiteral("Data coding error");

// Rebuilds `records` with device.Positions records from `image` and sets
// device.UsedCount. Digits missing at the end of a short image read as
// erased memory. False, with nothing changed, when the decode template
// holds a position that is not a number or a field position outside 1 to
// 500.
bool DecodeMemory(TDevice& device, QStringView image, TRecords& records);

// Packs the records (holes close up, everything after the packed records is
// cleared), sets device.UsedCount and builds `encodedImage`. Records past
// the used count encode as erased memory. False after "Data coding error"
// when a record cannot be rebuilt; the records are packed by then and
// `encodedImage` holds the records before the failing one.
bool EncodeMemory(TDevice& device, TRecords& records, QString& encodedImage);

// The number of records a packing keeps: those not empty up to the used count.
int PackedCount(const TDevice& device, const TRecords& records);

// Makes the record at `position` empty, keeping its field lengths, its
// position and its sort mark. Positions outside the records are ignored.
void ClearRecord(const TDevice& device, TRecords& records, int position);

// An empty record at `position` with the field lengths of the decode
// template (a position that is not a number counts as 0).
TData BlankRecord(const TDevice& device, int position);

// On the receiver's image and the shared records.
bool DecodeMemory(kvx::DataContext& ctx);
bool EncodeMemory(kvx::DataContext& ctx);
void ClearRecord(kvx::DataContext& ctx, int position);

// Reads the model's Rx.def entry and makes an all-empty memory. Without a
// receiver the model becomes the current one with its function table's
// record count as its capacity; with a receiver logged in its definition
// and capacity stay, the records cover every position of it, and the
// function table is not needed. False, with nothing changed, when the entry
// cannot be read, or, without a receiver, when the table cannot be read or
// has no block for the model.
bool CreateBlankMemory(kvx::DataContext& ctx, const QString& model);

// The models whose data field carries User1 as text bytes, and the digit of
// the field where it begins (0 for every other model).
int User1Start(const QString& model);
// User1 as the data field renders it from 1-based digit `start`; empty when
// `start` is 0 or the digits are not hex.
QString User1OfData(const QString& data, int start);
// Whether the encoder, given `user1`, would change the data field: only a
// text that differs from the field's rendering is written, and only one the
// field's bytes do not already hold changes it.
bool User1ChangesData(const QString& data, const QString& user1, int start);
// User1 as the data field renders it once `user1` is written into it: cut
// to the field, 00h read as a blank, trailing blanks dropped.
QString User1AsWritten(QString data, const QString& user1, int start);
// The record's digits as the encoder rebuilds them once `user1` is its
// User1; empty, without a message, when the encode template cannot.
QString RawWithUser1(const TDevice& device, TData record, const QString& user1);
