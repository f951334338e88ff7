#pragma once
// What one history row of a marked entity holds.
#include <QString>

namespace Print {

//! The entity's part of a row (the date and time are added at the write),
//! taken when its mark was reported, so that it can be written after the
//! entity has moved on to the next content.
struct HistoryMarkRow {
    QString typeName;
    QString name;
    QString content;
};

} // namespace Print
