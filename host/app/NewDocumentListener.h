#pragma once
#include "app/AppExport.h"

namespace Doc { class Document; }

namespace App {

// Told by the application about a document event.
class VXAPP_EXPORT NewDocumentListener
{
public:
    virtual ~NewDocumentListener() = default;
    virtual void updateNewDocumentListener(Doc::Document* document) = 0;
};

} // namespace App
