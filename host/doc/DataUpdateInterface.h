#pragma once
#include "doc/DocExport.h"

namespace Doc {

class DataUpdateRecorder;

// Variable data that advances from one mark to the next. Implemented by
// entities, by the document object and by print-side document copies.
class VXDOC_EXPORT DataUpdateInterface
{
public:
    // True when updating cannot go on from the current state (for example a
    // serial number already past its end); the reason goes into the recorder.
    virtual bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) = 0;
    // True when this object takes part in updates at all.
    virtual bool isUpdateEnabled();
    // True when some variable data would change with an update.
    virtual bool hasUpdateData() = 0;
    // Advances the variable data by `step` marks. Answers false and sets
    // recorder bits when the new content cannot be made; `flag`, when not
    // null, is set to true when some content changed.
    virtual bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) = 0;
    // True when an update is kept in the document (saved with it).
    virtual bool isUpdatePersistent();
    virtual ~DataUpdateInterface();
};

} // namespace Doc
