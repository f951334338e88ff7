#pragma once
// The render options of mark and preview: --render PATH (a pattern such as
// out-%03d.png gives one render per mark), --render-scale PX_PER_MM,
// --render-region X0,Y0,X1,Y1 (mm; default the document's content with a
// margin) and --spot MM (pen width; default each layer's dot diameter).
// Renders the simulated board's field with them. Main thread only.
#include "laser/sim/SimRenderOptions.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QRectF>
#include <QString>

namespace Doc { class Document; }
namespace Laser { namespace Sim { class SimBoard; } }

namespace VxMark {

class FieldRender
{
public:
    FieldRender();

    //! The help text of --render, for a command that renders something else than marks.
    void setRenderDescription(const QString& text) { m_renderOption.setDescription(text); }
    void addOptions(QCommandLineParser* parser) const;
    //! Reads and checks the options; false with "--name wants ..." in *error.
    bool read(const QCommandLineParser& parser, QString* error);

    bool wanted() const { return !m_path.isEmpty(); }
    //! The path holds a number pattern (%d, %04d): one render per mark.
    bool perMark() const { return m_perMark; }
    QString path() const { return m_path; }
    QString pathFor(int mark) const;

    //! The board's render options for the document: the region asked for or
    //! the document's content with a margin, the scale, the spot pen.
    Laser::Sim::SimRenderOptions options(Doc::Document* document) const;
    //! --spot in mm, 0 when not given (each stroke's layer spot).
    double spotMm() const { return m_spotMm; }

    //! The whole field (to the first file of a number pattern); the n-th
    //! finished document for one mark.
    bool saveField(Laser::Sim::SimBoard* board, Doc::Document* document, QString* error) const;
    bool saveMark(Laser::Sim::SimBoard* board, Doc::Document* document, int mark, QString* error) const;

    //! Blank margin around the content in the default region, mm.
    static double marginMm(const QRectF& content);

private:
    QCommandLineOption m_renderOption;
    QCommandLineOption m_scaleOption;
    QCommandLineOption m_regionOption;
    QCommandLineOption m_spotOption;
    QString m_path;
    bool m_perMark = false;
    double m_pxPerMm = 0.0;
    QRectF m_regionMm;
    double m_spotMm = 0.0;
};

} // namespace VxMark
