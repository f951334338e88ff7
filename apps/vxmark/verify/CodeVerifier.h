#pragma once
// Reads back a barcode from a render of what the board marked and compares
// it with what was sent: decoded text, symbology, position and orientation.
// The render is a QImage of a region of the field at a known scale (marks
// dark on white); the decoder is zxing-cpp. A value class without state;
// any thread.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace VxMark {

//! What the image shows: the field region (mm, field centre 0, y up) whose
//! upper-left corner is pixel (0, 0), at pxPerMm pixels per mm.
struct RenderFrame
{
    QRectF regionMm;
    double pxPerMm = 0.0;

    QPointF toPixel(const QPointF& mm) const;
    QPointF toMm(const QPointF& px) const;
};

//! One code as it was sent to the board.
struct ExpectedCode
{
    QString symbology;    //!< "DataMatrix", "QR", "Code128" or "EAN13"
    QString text;         //!< the content (for EAN-13: 12 or 13 digits)
    QRectF boundsMm;      //!< the dark modules' bounds on the field, mm
    double moduleMm = 0.0;
    double rotation = 0.0; //!< degrees counter-clockwise on the field
    bool gs1 = false;      //!< text holds GS1 element strings in the bracket form
};

struct CodeCheck
{
    enum Verdict {
        Verified,    //!< read back with the text, symbology and place sent
        Unreadable,  //!< no code found where it was sent
        Mismatch     //!< a code read, but not the one sent (text, symbology, place, mirrored)
    };
    Verdict verdict = Unreadable;
    QString symbology;   //!< as read
    QString text;        //!< as read (GS1: the element strings in the bracket form)
    QPointF centreMm;    //!< centre of the code as read, mm on the field
    QString why;         //!< what differs (Mismatch) or was not found (Unreadable)
};

class CodeVerifier
{
public:
    //! Reads the code nearest to where `code` was sent (within its bounds
    //! grown by a quiet margin) and compares. Places agree within half a
    //! module across the code (1-D codes: along the bars, and the read line
    //! within the bars' height); turns within 10 degrees.
    static CodeCheck check(const QImage& image, const RenderFrame& frame, const ExpectedCode& code);
    //! The text an EAN-13 reads as: 13 digits with the check digit.
    static QString ean13WithCheckDigit(const QString& digits);
};

} // namespace VxMark
