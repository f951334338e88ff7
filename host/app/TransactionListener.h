#pragma once

namespace App {

// Takes part in a transaction; answers whether it may go on.
class TransactionListener
{
public:
    virtual ~TransactionListener() = default;
    virtual bool updateTransactionListener() = 0;
};

} // namespace App
