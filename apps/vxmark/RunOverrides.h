#pragma once
// What one run changes in its document and takes back: the mark count and
// start mode of the run, put back before the document is saved with the
// finished count and variable data the run advanced. Used by vxmark mark
// and by the station's runs. Main thread only.
#include "doc/DocObject.h"

class QTextStream;

namespace Core { class Settings; }
namespace Doc { class Document; }

namespace VxMark {

// The document settings a run overrides, put back before the document is saved.
class RunOverrides
{
public:
    explicit RunOverrides(Doc::DocObject* docObject)
        : m_docObject(docObject)
        , m_count(docObject->printCountData())
        , m_mode(docObject->printModeData())
    {
    }
    ~RunOverrides() { restore(); }

    //! The board stops by itself after marks (0 = unlimited) marks of this run.
    void setMarks(int marks)
    {
        Laser::PrintCountParams count = m_count;
        count.setTotal(marks);
        m_docObject->setPrintCountData(count);
    }
    void setStartMode(int mode)
    {
        Laser::PrintModeParams params = m_mode;
        Laser::StaticPrintParams staticParams = params.staticParams();
        staticParams.setMode(mode);
        params.setStaticParams(staticParams);
        m_docObject->setPrintModeData(params);
    }
    //! The document's own count and mode again; the finished count keeps
    //! the marks the run made.
    void restore()
    {
        Laser::PrintCountParams count = m_count;
        count.setFinishedCount(m_docObject->printCountData().finishedCount());
        m_docObject->setPrintCountData(count);
        m_docObject->setPrintModeData(m_mode);
    }
    //! The run changed the finished count.
    bool countChanged() const { return m_docObject->printCountData().finishedCount() != m_count.finishedCount(); }

private:
    Doc::DocObject* m_docObject;
    Laser::PrintCountParams m_count;
    Laser::PrintModeParams m_mode;
};

//! Puts the document's own settings back and saves it when the run advanced
//! it (its variable data, its finished count) and saving is enabled; answers
//! false when the save failed.
bool saveDocument(QTextStream& err, Doc::Document* document, RunOverrides* overrides, Core::Settings* settings);

} // namespace VxMark
