#pragma once
#include "app/AppExport.h"

namespace App {

// Takes part in a transaction; answers whether it may go on.
class VXAPP_EXPORT TransactionListener
{
public:
    virtual ~TransactionListener() = default;
    virtual bool updateTransactionListener() = 0;
};

} // namespace App
