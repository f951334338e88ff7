#pragma once

#include "doc/DataUpdateInterface.h"
#include "doc/DocExport.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"

namespace Doc {

class Storage;

// Document-wide print settings: print mode (with its static parameters:
// start mode, start delay, interval) and print count. Its update check asks
// every entity of the storage whether marking can go on.
class VXDOC_EXPORT DocObject : public DataUpdateInterface
{
public:
    DocObject();
    ~DocObject() override;

    Laser::PrintModeParams printModeData() const { return m_printMode; }
    void setPrintModeData(const Laser::PrintModeParams& data) { m_printMode = data; }
    Laser::PrintCountParams printCountData() const { return m_printCount; }
    void setPrintCountData(const Laser::PrintCountParams& data) { m_printCount = data; }
    // Something inside a code's quiet zone refuses the run ("quietZone":
    // "refuse"); by default it is a warning.
    bool quietZoneRefuses() const { return m_quietZoneRefuses; }
    void setQuietZoneRefuses(bool refuses) { m_quietZoneRefuses = refuses; }

    // The storage whose entities the update check asks; not owned.
    void setStorage(Storage* storage) { m_storage = storage; }
    Storage* storage() const { return m_storage; }

    // True when some drawable entity cannot go on (e.g. a serial number
    // already past its end, a data file without further lines).
    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    // The document object itself holds no variable data: nothing changes.
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

private:
    Laser::PrintModeParams m_printMode;
    Laser::PrintCountParams m_printCount;
    bool m_quietZoneRefuses = false;
    Storage* m_storage = nullptr; // not owned
};

} // namespace Doc
