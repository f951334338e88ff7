#pragma once
#include "app/AppExport.h"

namespace Doc { class Document; }

namespace App {

// Told by the application about a document event.
class VXAPP_EXPORT ActiveDocumentListener
{
public:
    virtual ~ActiveDocumentListener() = default;
    virtual void updateActiveDocumentListener(Doc::Document* document) = 0;
};

} // namespace App
