#pragma once

#include <QString>
#include <QStringView>

#include "receiver/Data.h"
#include "receiver/RxFunkce.h"

// The function table's check and auto-fill rules over a record's fields.
// A pattern is a run of three-character tokens: a field letter (S, B, O,
// K, T, E) and a two-digit position counted from 1.

// The characters at the pattern's positions, in token order. A position
// beyond its field adds nothing; another letter adds nothing. False when a
// token's position is not a number.
bool RuleKey(QStringView pattern, const TData& record, QString& key);

// True when the record passes: no rules, or the first rule whose key and
// value are in its table, or else the verdict of the last rule (passes when
// its key is not in its table). A rule that cannot be evaluated fails.
bool CheckRules(const TRxFnc& rxFnc, const TData& record);

// The first rule whose key is in its table writes, for every matching table
// entry, the entry's characters at the value pattern's positions. Positions
// beyond the field or the entry write nothing; a rule that cannot be
// evaluated ends the filling.
void ApplyRules(const TRxFnc& rxFnc, TData& record);
