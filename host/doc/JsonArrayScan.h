#pragma once

#include <QByteArray>
#include <QPair>
#include <QVector>

namespace Doc {

// Where one array member of a JSON object lies in the text, and each of its
// elements, found without building a tree: the reader parses a large
// document's entities one at a time instead of holding the tree of all of
// them (several times the size of the file).
//
// The scan follows strings and brackets only; it does not check the JSON.
// The caller parses the text outside the array and each element on its
// own, which together check all of it.
struct JsonArrayScan
{
    int begin = 0;                      //!< offset of the array's '['
    int end = 0;                        //!< offset just past its ']'
    QVector<QPair<int, int>> elements;  //!< offset and length of each element, in order

    //! Scans data, a JSON object, for its one member `key` holding an array.
    //! False when the text does not look so (not an object, no such member or
    //! more than one, a key written with escapes, a stray separator): the
    //! caller then parses the whole text, which names any fault.
    bool scan(const QByteArray& data, const char* key);
    //! data with the array replaced by an empty one.
    QByteArray withoutElements(const QByteArray& data) const;
};

//! Offset of the first number in data (outside strings) that JSON does not
//! allow but Qt's parser takes: a point without a digit on both sides (`4.`,
//! `.5`, `-.5`, `1.e5`). -1 when there is none. Linear in the size of data.
int looseJsonNumberOffset(const QByteArray& data);

} // namespace Doc
