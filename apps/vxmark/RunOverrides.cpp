/*
 * Closes a run: the overrides are undone first, so the saved file never holds the run's own total
 * or mode.
 */
#include "RunOverrides.h"

#include "core/Settings.h"
#include "doc/Document.h"

#include <QTextStream>

namespace VxMark {

bool saveDocument(QTextStream& err, Doc::Document* document, RunOverrides* overrides, Core::Settings* settings)
{
    const bool counted = overrides->countChanged();
    overrides->restore();
    settings->removeRunValue(Core::RunValue::ignoreSaveDocAtStop);
    // With saving enabled, a finished count gone from 5 to 8 is enough to save; a skipped save
    // counts as success.
    if (!(document->isUpdated() || counted) || !settings->value(Core::Setting::enablePrintSave).toBool())
        return true;
    QString saveError;
    const bool saved = document->save(&saveError);
    if (!saved)
        err << "vxmark: the document was not saved: " << saveError << "\n";
    return saved;
}

} // namespace VxMark
