#pragma once

#include "doc/DocExport.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Doc {

// GS1 element strings: application identifiers (AIs) with their data, as
// written in the bracket form "(01)09501101530003(17)271231(10)AB12" or as
// a scanner reads them from a symbol (data in a row, a variable-length
// field ended by FNC1, which a reader hands over as GS, 0x1d).
//
// Every element is checked against its identifier's rules: the identifier
// is known, the data has the length and character set it takes (digits or
// the 82 characters of CSET 82), a check digit is right, a date exists.
// Messages name the identifier, its data title and the rule, for example
// "(01) GTIN: check digit 4 is wrong, 3 expected".
//
// A value object; any thread (the table of identifiers is constant).
class VXDOC_EXPORT Gs1ElementString
{
public:
    struct Element
    {
        QString ai;   // the identifier's digits, "01"
        QString data; // its data, check digit included
    };

    enum CheckDigitMode {
        CheckGiven,  // a value carries its check digit, a wrong one is refused
        CheckDigitAuto // a value of 00, 01, 02, 402 and 410-416 one digit short gets its check digit
    };

    // Reads and checks the bracket form; false with *error on the first
    // broken rule (the out value is left empty).
    bool parseBrackets(const QString& text, CheckDigitMode mode, QString* error);
    // Reads and checks data as decoded from a symbol (without the leading
    // FNC1, which a reader reports in the symbology identifier).
    bool parseData(const QByteArray& data, QString* error);

    bool isEmpty() const { return m_elements.isEmpty(); }
    const QList<Element>& elements() const { return m_elements; }
    // "(01)09501101530003(17)271231": the human-readable form.
    QString bracketText() const;
    // The same with square brackets, the GS1 input form of the encoder
    // (square brackets are not in CSET 82, so no data holds one).
    QString encoderText() const;

    // The GS1 check digit (modulo 10, weights 3 and 1 from the right) of
    // a string of digits without it; -1 when it holds anything else.
    static int checkDigit(const QString& digits);
    // Title of an identifier ("GTIN"), empty when it is not known.
    static QString title(const QString& ai);

private:
    QList<Element> m_elements;
};

} // namespace Doc
