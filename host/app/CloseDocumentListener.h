#pragma once
#include "app/AppExport.h"

namespace Doc { class Document; }

namespace App {

// Told by the application about a document event.
class VXAPP_EXPORT CloseDocumentListener
{
public:
    virtual ~CloseDocumentListener() = default;
    virtual void updateCloseDocumentListener(Doc::Document* document) = 0;
};

} // namespace App
